/*
 * A card for one published market item. It has a preview from the shared cache, the description,
 * the price in USD and KHR, and a BuyBox given a ShopItem view of the item. setListing ties the
 * buy box to the item's shop, so its booking carries a shop listing reference. canBuy only hides
 * the box. refresh runs only from the constructor, so the texts show the item as passed in.
 */
#include "market/ui/market_item_card.h"

#include "app/ui/screen_parts.h"
#include "market/ui/buy_box.h"
#include "market/ui/preview_thumb.h"
#include "model/state.h"
#include "pay/money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// The buy box's view of a published item: its id, description and price.
ShopItem asShopItem(const MarketItem& item) {
    // Only id, shop, description and price are set; other ShopItem fields keep their defaults.
    ShopItem s;
    s.id = item.id;
    s.businessId = item.shopId;
    s.description = item.description;
    s.usd = item.usd();
    return s;
}

} // namespace

MarketItemCard::MarketItemCard(MivoState& state, PreviewCache& previews, const MarketItem& item,
                               bool canBuy, QWidget* parent)
    : QFrame(parent)
    , state_(state)
    , item_(item) {
    setObjectName(QStringLiteral("item_") + item.id);
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    photo_ = new PreviewThumb(previews, 12, this);
    photo_->setObjectName(QStringLiteral("item_photo"));
    photo_->setFixedSize(72, 72);
    photo_->setPhoto(item.photoId);
    row->addWidget(photo_, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    description_ = SP::line(this, QStringLiteral("item_description"));
    price_ = SP::bold(this, QStringLiteral("item_price"));
    words->addWidget(description_);
    words->addWidget(price_);
    row->addLayout(words, 1);
    layout->addLayout(row);
    buy_ = new BuyBox(state_, asShopItem(item_), this);
    // Makes the booking's listing reference name this shop, the item and the quantity.
    buy_->setListing(item_.shopId);
    // The box is built and tied to the shop even when hidden.
    buy_->setVisible(canBuy);
    layout->addWidget(buy_);
    refresh();
}

void MarketItemCard::refresh() {
    description_->setText(item_.description);
    // Both currencies are shown from the same USD amount.
    price_->setText(moneyUsd(item_.usd()) + QStringLiteral(" · ") + moneyKhr(item_.usd()));
}
