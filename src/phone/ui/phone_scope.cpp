/*
 * Lets a screen find the shared handset by walking up from itself to the nearest ancestor with a
 * PhoneScope as a direct child. It also connects redraw callbacks to the handset's change signal,
 * with the screen as receiver.
 */
#include "phone/ui/phone_scope.h"

#include "app/phone_port.h"

#include <QWidget>

PhoneScope::PhoneScope(PhonePort& handset, QWidget* window)
    : QObject(window)
    , handset_(handset) {
    setObjectName(QStringLiteral("phone_scope"));
}

PhonePort* PhoneScope::find(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = w->findChild<PhoneScope*>(QString(), Qt::FindDirectChildrenOnly))
            return &scope->handset();
    return nullptr;
}

void PhoneScope::watch(QWidget* screen, PhonePort& handset, std::function<void()> redraw) {
    QObject::connect(&handset, &PhonePort::changed, screen, std::move(redraw));
}
