#pragma once

#include <QCoroTask>
#include <QWidget>
#include <map>

class MarketLink;
class MivoState;
class OrderList;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ReplyMark;
class ScreenBar;
class ShopItemCard;
struct BusinessListing;

// A business's shop: who sells, how to pay, how fast they reply, and its items
// to order, take down or add; a complaint about the shop is recorded.
class ShopScreen : public QWidget {
    Q_OBJECT

public:
    ShopScreen(MivoState& state, QString businessId, QWidget* parent = nullptr);

private:
    const BusinessListing* business() const;
    void refresh();
    void openChat();
    // The shop's place on the shared market, and the orders buyers placed there.
    void showMarket(const BusinessListing& b);
    // Asks for the complaint and records it when the person sends it.
    QCoro::Task<> complain();

    MivoState& state_;
    QString businessId_;
    ScreenBar* bar_;
    QToolButton* chatIcon_;
    QWidget* body_;
    QLabel* kindLine_;
    QLabel* sellerLine_;
    QLabel* payNotice_;
    QPushButton* complaint_;
    QPushButton* addItem_;
    QPushButton* chat_;
    QVBoxLayout* items_;
    QLabel* noItems_;
    QLabel* market_;
    QVBoxLayout* ordersSlot_;
    OrderList* orders_ = nullptr;
    // By item id; a card keeps its buy box's quantity while the item is listed.
    std::map<QString, ShopItemCard*> cards_;
};
