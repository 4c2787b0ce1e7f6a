/*
 * Shows one offer as a card: a photo, title, shop, origin and price lines, a quantity bar behind a
 * toggle, and a buy button. setOffer stores the offer and the buyer's city and redraws. refresh
 * asks shipBetween for a quote between the two cities and, without one, shows only an
 * unknown-place line. The quantity set on the bar survives later setOffer calls. buy turns the
 * offer, the quantity and the quote into a goods booking, then opens the pay screen.
 */
#include "reach/ui/shelf_tile.h"

#include "app/ui/screen_parts.h"
#include "home/ui/routes.h"
#include "market/market_config.h"
#include "market/ui/photo_thumb.h"
#include "market/ui/qty_bar.h"
#include "model/state.h"
#include "pay/money.h"
#include "reach/trade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// The same limit the travel screen gives its seat bar.
constexpr std::int64_t kMostUnits = 1000000;

} // namespace

ShelfTile::ShelfTile(MivoState& state, QWidget* parent)
    : QFrame(parent)
    , state_(state) {
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    photo_ = new PhotoThumb(10, this);
    photo_->setFixedSize(56, 56);
    row->addWidget(photo_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);
    title_ = SP::bold(this, QStringLiteral("shelf_title"));
    shop_ = SP::line(this, QStringLiteral("shelf_shop"));
    unknown_ = SP::errorLine(this, QStringLiteral("shelf_unknown"));
    origin_ = SP::line(this, QStringLiteral("shelf_origin"));
    hauls_ = SP::line(this, QStringLiteral("shelf_hauls"));
    toggle_ = SP::button(this, QStringLiteral("shelf_qty_toggle"), "text");
    // Each change of the bar stores the new quantity and redraws, so the run count and buy price
    // follow it at once.
    bar_ = new QtyBar(
        state_, kMostUnits,
        [this](std::int64_t n) {
            quantity_ = n;
            refresh();
        },
        this);
    bar_->setObjectName(QStringLiteral("shelf_qty"));
    buy_ = SP::button(this, QStringLiteral("shelf_buy"), "main");
    for (QWidget* w : std::initializer_list<QWidget*>{title_, shop_, unknown_, origin_, hauls_})
        column->addWidget(w);
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    column->addWidget(bar_);
    column->addWidget(buy_, 0, Qt::AlignLeft);
    // This only flips whether the bar shows; the quantity is kept while the bar is hidden.
    connect(toggle_, &QPushButton::clicked, this, [this] {
        barShown_ = !barShown_;
        refresh();
    });
    connect(buy_, &QPushButton::clicked, this, &ShelfTile::buy);
}

void ShelfTile::setOffer(const ShelfOffer& offer, const QString& buyerCityId) {
    offer_ = offer;
    buyerCityId_ = buyerCityId;
    // Names the tile after its key with colons made underscores, so a key of "shop:" plus an item
    // id becomes "shop_" plus that id.
    setObjectName(QString(offer_.key).replace(QLatin1Char(':'), QLatin1Char('_')));
    refresh();
}

void ShelfTile::refresh() {
    const LocaleCode lang = state_.lang();
    // The thumbnail hides whenever the offer carries no photo bytes.
    photo_->setVisible(!offer_.photo.isEmpty());
    photo_->setPhoto(offer_.photo);
    title_->setText(offer_.title);
    shop_->setText(offer_.shop);
    shop_->setVisible(!offer_.shop.isEmpty());
    const std::optional<TripQuote> quote = shipBetween(offer_.originCityId, buyerCityId_);
    unknown_->setVisible(!quote);
    unknown_->setText(pick(lang, QStringLiteral("មិនស្គាល់ទីកន្លែង"), QStringLiteral("Unknown place")));
    // With no quote, the origin and run lines, the toggle and the buy button all hide, and the
    // early return leaves their old texts in place.
    for (QWidget* w : std::initializer_list<QWidget*>{origin_, hauls_, toggle_, buy_})
        w->setVisible(quote.has_value());
    bar_->setVisible(quote && barShown_);
    if (!quote)
        return;

    // The quote is in cents, so 1250 cents becomes 12.5 dollars per run.
    const double haul = static_cast<double>(quote->cents) / 100.0;
    const City& origin = MarketConfig::cambodia().city(offer_.originCityId);
    const QString dot = QStringLiteral(" · ");
    origin_->setText(pick(lang, QStringLiteral("ពី "), QStringLiteral("From ")) +
                     pick(lang, origin.nameKm, origin.nameEn) + dot + moneyUsd(offer_.unitUsd));
    const std::int64_t runs = haulCount(quantity_);
    hauls_->setText(lang == LocaleCode::km
                        ? QStringLiteral("ដឹក ") + QString::number(runs) +
                              QStringLiteral(" ជើង · ") + moneyUsd(haul) +
                              QStringLiteral(" ក្នុងមួយជើង")
                        : QString::number(runs) +
                              (runs == 1 ? QStringLiteral(" run") : QStringLiteral(" runs")) + dot +
                              moneyUsd(haul) + QStringLiteral(" each"));
    toggle_->setText(barShown_
                         ? pick(lang, QStringLiteral("បិទចំនួន"), QStringLiteral("Hide quantity"))
                         : pick(lang, QStringLiteral("ចំនួន"), QStringLiteral("Quantity")));
    buy_->setText(pick(lang, QStringLiteral("ទិញ"), QStringLiteral("Buy")) + dot +
                  moneyUsd(landedUsd(quantity_, haul, offer_.unitUsd)));
}

// The quote is asked for again rather than kept from refresh, and buying does nothing when there
// is none.
void ShelfTile::buy() {
    const std::optional<TripQuote> quote = shipBetween(offer_.originCityId, buyerCityId_);
    if (!quote)
        return;
    const double haul = static_cast<double>(quote->cents) / 100.0;
    const QString count = QString::number(quantity_);
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = offer_.title + QStringLiteral(" × ") + count;
    booking.amountUsd = landedUsd(quantity_, haul, offer_.unitUsd);
    // The detail joins the offer key, " x" and the count, then " ship:" and the tag of the quote's
    // proof.
    booking.detail = offer_.key + QStringLiteral(" x") + count + QStringLiteral(" ship:") +
                     proofTag(quote->proof);
    booking.meters = quote->meters;
    booking.minutes = quote->minutes;
    booking.proof = quote->proof;
    booking.card = quote->card;
    // The booking is stored first, so the pay screen opens on it.
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}
