#pragma once

#include <QObject>
#include <functional>

class MivoState;
class QWidget;

// Hands the one store to every screen below the window that carries it.
class MivoScope : public QObject {
    Q_OBJECT

public:
    MivoScope(MivoState& state, QWidget* window);

    // The store above `widget`; asking where there is none is a programming error.
    static MivoState& of(const QWidget* widget);
    // Calls `rebuild` on every notification of the store while `screen` lives.
    static void watch(QWidget* screen, MivoState& state, std::function<void()> rebuild);

    MivoState& state() const { return state_; }

private:
    MivoState& state_;
};
