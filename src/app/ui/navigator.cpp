#include "app/ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

Navigator::Navigator(QWidget* parent)
    : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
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

void Navigator::keyPressEvent(QKeyEvent* event) {
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape && pop()) {
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button && isAncestorOf(button) && button->isEnabled()) {
            button->click();
            event->accept();
            return;
        }
    }
    QStackedWidget::keyPressEvent(event);
}
