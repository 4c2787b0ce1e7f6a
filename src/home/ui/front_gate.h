#pragma once

#include <QWidget>

class MivoState;
class QStackedLayout;

// The home route: a spinner until the store has restored, then the front page.
class FrontGate : public QWidget {
    Q_OBJECT

public:
    FrontGate(MivoState& state, QWidget* parent = nullptr);

private:
    void rebuild();

    MivoState& state_;
    QStackedLayout* stack_;
    QWidget* front_ = nullptr;
};
