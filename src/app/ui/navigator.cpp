/*
 * Keeps the route stack on a QStackedWidget whose last widget is the top route: push and replace
 * add on top, pop and popToFirst remove from the top, and every change emits routesChanged.
 * Removed routes are deleted later rather than at once, so a route whose own handler caused its
 * removal is not destroyed under it. A filter object parented to the navigator handles Escape and
 * Enter.
 */
#include "app/ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace {

// The navigator's keyboard ways, seen as key presses rise from the focused
// control: Escape goes back a route; Enter presses the focused button or tile,
// since a push button outside a dialog takes only Space.
class KeyboardWays : public QObject {
public:
    explicit KeyboardWays(Navigator* nav)
        : QObject(nav)
        , nav_(nav) {
        nav->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses that reach the navigator itself are handled; they arrive there when the
        // focused control below did not accept them.
        if (watched != nav_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, so keypad Enter counts as a plain Enter.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Escape)
            return nav_->pop();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (button && nav_->isAncestorOf(button) && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        return false;
    }

private:
    Navigator* nav_;
};

} // namespace

Navigator::Navigator(QWidget* parent)
    : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    new KeyboardWays(this);
}

void Navigator::push(QWidget* route) {
    addWidget(route);
    setCurrentWidget(route);
    emit routesChanged();
}

void Navigator::replace(QWidget* route) {
    QWidget* old = currentWidget();
    addWidget(route);
    setCurrentWidget(route);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
    emit routesChanged();
}

bool Navigator::pop() {
    if (count() <= 1)
        return false;
    QWidget* old = widget(count() - 1);
    removeWidget(old);
    old->deleteLater();
    setCurrentIndex(count() - 1);
    emit routesChanged();
    return true;
}

void Navigator::popToFirst() {
    while (count() > 1) {
        QWidget* old = widget(count() - 1);
        removeWidget(old);
        old->deleteLater();
    }
    setCurrentIndex(0);
    emit routesChanged();
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return nav;
    return nullptr;
}
