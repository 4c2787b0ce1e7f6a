#pragma once

#include <QStackedWidget>

// The window's route stack: the top route is the one shown.
class Navigator : public QStackedWidget {
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);

    void push(QWidget* route);
    // Replaces the top route (the first one when the stack is empty).
    void replace(QWidget* route);
    // Closes the top route unless it is the only one.
    bool pop();
    void popToFirst();
    int depth() const { return count(); }
    QWidget* top() const { return currentWidget(); }

    // The navigator that shows `widget`.
    static Navigator* of(const QWidget* widget);

signals:
    void routesChanged();
};
