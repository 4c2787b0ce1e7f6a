#pragma once

#include "market/market_records.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>
#include <vector>

class MarketLink;
class MivoState;
class OrderList;
class PreviewCache;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ScreenBar;

// Another seller's published shop, in buyer mode: who sells, how to pay, how
// fast they reply, a complaint (recorded here and sent to the trust desk) and
// the chat; this buyer's orders at the shop with what the seller did with
// them; and the items with their buy boxes, a page at a time ("More items").
class MarketShopScreen : public QWidget {
    Q_OBJECT

public:
    MarketShopScreen(MivoState& state, MarketLink& market, PreviewCache& previews, QString shopId,
                     QWidget* parent = nullptr);

    const std::optional<MarketShop>& shop() const { return shop_; }
    int itemsShown() const { return int(cards_.size()); }

signals:
    // A load (the shop, or one more page of items) came back.
    void loaded();

private:
    enum class Phase { loading, ready, gone, failed };

    void refresh();
    void openChat();
    void moreItems();
    QCoro::Task<> _loadShop();
    QCoro::Task<> _loadItems();
    QCoro::Task<> complain();
    void addCards(const std::vector<MarketItem>& items);

    MivoState& state_;
    MarketLink& market_;
    PreviewCache& previews_;
    QString shopId_;
    Phase phase_ = Phase::loading;
    std::optional<MarketShop> shop_;
    QString nextItems_;
    bool loadingItems_ = false;
    int generation_ = 0;
    ScreenBar* bar_;
    QToolButton* chatIcon_;
    QLabel* status_;
    QPushButton* retry_;
    QWidget* body_;
    QLabel* kindLine_;
    QLabel* sellerLine_;
    QLabel* payNotice_;
    QVBoxLayout* markSlot_;
    QPushButton* complaint_;
    QPushButton* chat_;
    OrderList* orders_;
    QVBoxLayout* items_;
    std::vector<QWidget*> cards_;
    QLabel* noItems_;
    QPushButton* more_;
};
