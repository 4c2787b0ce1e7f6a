/*
 * Keeps one OrderCard per order returned by the pick function and rebuilds on each order book
 * change. refresh() reuses cards by order id and hands them the new order, makes cards for new ids
 * and deletes those no longer picked. It then lays the cards out in the pick's order and hides the
 * list when the pick returns nothing.
 */
#include "market/ui/order_list.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "market/market_link.h"
#include "market/ui/order_card.h"
#include "model/state.h"

#include <QLabel>
#include <QVBoxLayout>

OrderList::OrderList(MarketLink& market, const QString& id, QString titleKm, QString titleEn,
                     Pick pick, QWidget* parent)
    : QWidget(parent)
    , market_(market)
    , titleKm_(std::move(titleKm))
    , titleEn_(std::move(titleEn))
    , pick_(std::move(pick)) {
    setObjectName(id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title_ = ScreenParts::bold(this, id + QStringLiteral("_title"), 1.1);
    layout->addWidget(title_);
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(8);
    layout->addLayout(cardsLayout_);
    connect(&market_.orders(), &OrderBook::changed, this, &OrderList::refresh);
    // On a state change only the title is translated again; each card watches the state on its
    // own.
    MivoScope::watch(this, market_.state(),
                     [this] { title_->setText(market_.state().pick(titleKm_, titleEn_)); });
    refresh();
}

void OrderList::refresh() {
    title_->setText(market_.state().pick(titleKm_, titleEn_));
    const std::vector<MarketOrder> orders = pick_(market_);
    std::map<QString, OrderCard*> kept;
    for (const MarketOrder& o : orders) {
        OrderCard* card = nullptr;
        if (auto it = cards_.find(o.id); it != cards_.end()) {
            card = it->second;
            cards_.erase(it);
            card->setOrder(o);
        } else {
            card = new OrderCard(market_, o, this);
        }
        kept.emplace(o.id, card);
    }
    // What is left in cards_ are only the ids the pick dropped. They are hidden and detached at
    // once, then deleted later.
    for (auto& [id, card] : cards_) {
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    cards_ = std::move(kept);
    // Emptying the layout deletes only its items, not the cards, which are then added back in
    // order.
    while (cardsLayout_->count() > 0)
        delete cardsLayout_->takeAt(0);
    for (const MarketOrder& o : orders)
        cardsLayout_->addWidget(cards_.at(o.id));
    setVisible(!orders.empty());
}
