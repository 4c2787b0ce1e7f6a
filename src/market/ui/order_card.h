#pragma once

#include "market/market_records.h"

#include <QFrame>

class MarketLink;
class QLabel;
class QPushButton;

// One order on the market, as its seller or its buyer sees it: who bought or
// from whom, the items and the total, the note, the status, the chat with the
// other side, and for the seller the next steps (Accept, Ready, Delivered,
// Refuse) as the status allows. Key "order_" and the order id; its controls
// end in the order id too.
class OrderCard : public QFrame {
    Q_OBJECT

public:
    OrderCard(MarketLink& market, const MarketOrder& order, QWidget* parent = nullptr);

    void setOrder(const MarketOrder& order);
    const MarketOrder& order() const { return order_; }

private:
    void refresh();
    void move(const QString& status);
    void chat();

    MarketLink& market_;
    MarketOrder order_;
    bool busy_ = false;
    QLabel* who_;
    QLabel* lines_;
    QLabel* total_;
    QLabel* note_;
    QLabel* status_;
    QLabel* error_;
    QPushButton* chat_;
    QPushButton* accept_;
    QPushButton* ready_;
    QPushButton* delivered_;
    QPushButton* refuse_;
};
