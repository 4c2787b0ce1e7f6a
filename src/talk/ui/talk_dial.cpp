#include "talk/ui/talk_dial.h"

#include "app/ui/main_window.h"
#include "phone/handset.h"

void dialPeer(QWidget* from, const PhoneAddress& peer, const QString& myName) {
    auto* window = qobject_cast<MainWindow*>(from->window());
    if (!window)
        return;
    if (auto* handset = dynamic_cast<Handset*>(&window->shell().handset()))
        handset->dial(peer, myName);
}
