#pragma once

#include <QLabel>

class MivoState;

// The line about Mivo's bonus to a driver who arrives early; hidden when the
// booking earns none.
class FastBonus : public QLabel {
    Q_OBJECT

public:
    explicit FastBonus(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();

    MivoState& state_;
};
