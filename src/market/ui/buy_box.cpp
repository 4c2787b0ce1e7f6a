/*
 * Shows a quantity bar and an Order button whose text carries the total for the chosen quantity.
 * The bar's callback is what changes quantity_ and redraws. Ordering builds a goods booking,
 * stores it in the state and opens the pay screen.
 */
#include "market/ui/buy_box.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "home/ui/routes.h"
#include "market/ui/qty_bar.h"
#include "model/state.h"
#include "pay/money.h"
#include "reach/trade.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Upper bound on the units the quantity bar lets the buyer choose.
constexpr std::int64_t kMostUnits = 1000000;

} // namespace

BuyBox::BuyBox(MivoState& state, const ShopItem& item, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , item_(item) {
    setObjectName(QStringLiteral("buy_box"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QtyBar(
        state_, kMostUnits,
        [this](std::int64_t n) {
            quantity_ = n;
            refresh();
        },
        this);
    layout->addWidget(bar_);
    order_ = ScreenParts::button(this, QStringLiteral("order_") + item_.id, "main");
    connect(order_, &QPushButton::clicked, this, &BuyBox::order);
    layout->addWidget(order_, 0, Qt::AlignLeft);
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void BuyBox::setItem(const ShopItem& item) {
    item_ = item;
    refresh();
}

void BuyBox::refresh() {
    // The total comes from bulkUsd on the quantity and unit price, so it follows quantity, item
    // and language changes alike.
    order_->setText(state_.pick(QStringLiteral("បញ្ជាទិញ"), QStringLiteral("Order")) +
                    QStringLiteral(" · ") + moneyUsd(bulkUsd(quantity_, item_.usd)));
}

void BuyBox::order() {
    const QString count = QString::number(quantity_);
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title =
        quantity_ == 1 ? item_.description : item_.description + QStringLiteral(" × ") + count;
    booking.amountUsd = bulkUsd(quantity_, item_.usd);
    booking.detail = item_.id + QStringLiteral(" x") + count;
    // Without setListing the booking carries no listing reference.
    if (!shopId_.isEmpty())
        booking.listing = ListingRef{QStringLiteral("shop"), shopId_, item_.id, quantity_};
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}
