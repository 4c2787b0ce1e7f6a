/*
 * Hands a call for the peer to the handset PhoneScope finds for `from`, if there is one.
 */
#include "talk/ui/talk_dial.h"

#include "app/phone_port.h"
#include "phone/ui/phone_scope.h"

void dialPeer(QWidget* from, const PhoneAddress& peer, const QString& myName) {
    if (PhonePort* handset = PhoneScope::find(from))
        handset->dialPeer(peer, myName);
}
