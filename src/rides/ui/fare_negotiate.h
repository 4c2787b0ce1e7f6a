#pragma once

#include "rides/fare_negotiate_model.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The bargaining panel of one fare key: the bids, where the bargain stands, an
// amount field and the Propose/Counter, Allow and End buttons.
class FareNegotiate : public QWidget {
    Q_OBJECT

public:
    FareNegotiate(MivoState& state, QString fareKey, double appUsd, QWidget* parent = nullptr);

    FareNegotiateModel& model() { return model_; }

private:
    void refresh();

    MivoState& state_;
    FareNegotiateModel model_;
    QVBoxLayout* lines_;
    QLabel* fieldLabel_;
    QLineEdit* field_;
    QPushButton* propose_;
    QPushButton* allow_;
    QPushButton* end_;
    QLabel* hint_;
};
