#pragma once

#include <QFrame>

class FareNegotiate;
class MivoState;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The cart card beside a kitchen's menu: food subtotal, the delivery's app
// price with its proof and bargaining panel, the service fee, the total in
// dollars and riel, and "Order", which opens the pay screen.
class CheckoutSummary : public QFrame {
    Q_OBJECT

public:
    explicit CheckoutSummary(MivoState& state, QWidget* parent = nullptr);

private:
    void refresh();

    MivoState& state_;
    QLabel* title_;
    QLabel* food_;
    QLabel* delivery_;
    QLabel* proof_;
    QVBoxLayout* panelSlot_;
    FareNegotiate* panel_ = nullptr;
    QString panelKey_;
    QLabel* fee_;
    QLabel* total_;
    QPushButton* order_;
};
