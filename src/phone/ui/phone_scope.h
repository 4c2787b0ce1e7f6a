#pragma once

#include <QObject>
#include <functional>

class PhonePort;
class QWidget;

// Hands the one handset to every screen below the window that carries it.
class PhoneScope : public QObject {
    Q_OBJECT

public:
    PhoneScope(PhonePort& handset, QWidget* window);

    // The handset above `widget`, or nullptr where there is none.
    static PhonePort* find(const QWidget* widget);
    // Calls `redraw` on every change of the handset while `screen` lives.
    static void watch(QWidget* screen, PhonePort& handset, std::function<void()> redraw);

    PhonePort& handset() const { return handset_; }

private:
    PhonePort& handset_;
};
