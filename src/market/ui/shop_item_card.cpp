/*
 * A card for one shop item: a photo, a description, the price in USD and KHR, a remove button and
 * a buy box. The constructor builds the widgets and ends with setItem(), which can be called again
 * to update the same card in place. It also passes the new item to the buy box. Remove takes the
 * item down in state and then emits removed().
 */
#include "market/ui/shop_item_card.h"

#include "app/ui/screen_parts.h"
#include "market/ui/buy_box.h"
#include "market/ui/photo_thumb.h"
#include "model/state.h"
#include "pay/money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

ShopItemCard::ShopItemCard(MivoState& state, const ShopItem& item, QWidget* parent)
    : QFrame(parent)
    , state_(state)
    , item_(item) {
    // The item id in the object name gives each card in a shop a distinct name.
    setObjectName(QStringLiteral("item_") + item.id);
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    photo_ = new PhotoThumb(12, this);
    photo_->setObjectName(QStringLiteral("item_photo"));
    photo_->setFixedSize(72, 72);
    row->addWidget(photo_, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    description_ = SP::line(this, QStringLiteral("item_description"));
    price_ = SP::bold(this, QStringLiteral("item_price"));
    remove_ = SP::button(this, QStringLiteral("takedown_") + item.id, "text");
    words->addWidget(description_);
    words->addWidget(price_);
    words->addWidget(remove_, 0, Qt::AlignLeft);
    row->addLayout(words, 1);
    layout->addLayout(row);
    buy_ = new BuyBox(state_, item_, this);
    layout->addWidget(buy_);
    connect(remove_, &QPushButton::clicked, this, [this] {
        // The state is changed before removed() fires, so a listener already sees the item gone.
        state_.takeDownItem(item_.id);
        emit removed();
    });
    // This runs last because setItem() writes into every widget created above, including the buy
    // box.
    setItem(item);
}

void ShopItemCard::setItem(const ShopItem& item) {
    item_ = item;
    photo_->setPhoto(item_.photo);
    description_->setText(item_.description);
    // Both amounts come from the same item_.usd value, joined by a middle dot.
    price_->setText(moneyUsd(item_.usd) + QStringLiteral(" · ") + moneyKhr(item_.usd));
    remove_->setText(state_.pick(QStringLiteral("ដកទំនិញ"), QStringLiteral("Remove item")));
    buy_->setItem(item_);
}
