#pragma once

#include <QFrame>

class MivoState;
class QLabel;

// The card that leads to the charter: the seal in a circle, "Cleared" and the
// app's line.
class CharterBanner : public QFrame {
    Q_OBJECT

public:
    explicit CharterBanner(MivoState& state, QWidget* parent = nullptr);

private:
    void rebuild();

    MivoState& state_;
    QLabel* title_;
    QLabel* line_;
};
