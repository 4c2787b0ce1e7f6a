#pragma once

#include <QFrame>

class MarketLink;
class Navigator;
class QLabel;
class QPushButton;

// Across the top of the window, over every route: a seller's orders still
// waiting for an answer, or the newest status a seller set on one of this
// buyer's orders. "Open" shows the orders; "Later" (or "Close") puts the
// notice away until something new comes.
class OrderBanner : public QFrame {
    Q_OBJECT

public:
    OrderBanner(MarketLink& market, Navigator* navigator, QWidget* parent = nullptr);

private:
    void refresh();
    void open();
    void putAway();

    MarketLink& market_;
    Navigator* navigator_;
    QLabel* text_;
    QPushButton* open_;
    QPushButton* close_;
};
