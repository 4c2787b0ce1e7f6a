#include "app/ui/navigator.h"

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
