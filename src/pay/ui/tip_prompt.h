#pragma once

#include <QDialog>

class MivoState;
class QPushButton;
class TipChoices;

// Asks, before the payer confirms, whether to add a tip for the driver.
// Accepted: add the chosen tip; rejected: go on without one.
class TipPrompt : public QDialog {
    Q_OBJECT

public:
    TipPrompt(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();

    MivoState& state_;
    TipChoices* tips_;
    QPushButton* skip_;
    QPushButton* add_;
};
