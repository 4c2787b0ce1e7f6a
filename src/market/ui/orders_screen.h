#pragma once

#include <QWidget>

class MarketLink;
class MivoState;
class OrderList;
class QLabel;
class ScreenBar;

// Every order of the signed-in user on the market: those to them as a seller
// (newest first, each with its next steps) and those they placed, with the
// status the seller set.
class OrdersScreen : public QWidget {
    Q_OBJECT

public:
    OrdersScreen(MivoState& state, MarketLink& market, QWidget* parent = nullptr);

private:
    void refresh();

    MivoState& state_;
    MarketLink& market_;
    ScreenBar* bar_;
    OrderList* sold_;
    OrderList* bought_;
    QLabel* none_;
};
