/*
 * Lists other people's sales near the current place. The list loads through the MarketLink found
 * by MarketScope when shown, or when the place key changes while visible. Loaded results are kept
 * in sales_. refresh drops the user's own sales and those of other kinds than the filter. It
 * rebuilds cards only when the set shown or the locale changed. generation_ makes a late reply
 * from an older load be ignored. Each Buy button makes a sale booking and opens the pay screen.
 */
#include "market/ui/market_sale_list.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "home/ui/routes.h"
#include "market/listing_words.h"
#include "market/market_link.h"
#include "market/ui/market_scope.h"
#include "model/state.h"
#include "pay/money.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// Rounded place and radius: lat 11.55641, lng 104.92822, radius 5 give "11.5564,104.9282/5.00", so
// moves below the fourth decimal do not reload. Without a fix, kDefaultFix is used.
QString placeKey(const MivoState& state) {
    const TripFix at = state.fix.value_or(kDefaultFix);
    return QString::number(at.lat, 'f', 4) + QLatin1Char(',') + QString::number(at.lng, 'f', 4) +
           QLatin1Char('/') + QString::number(state.radiusKm, 'f', 2);
}

} // namespace

MarketSaleList::MarketSaleList(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("market_sales"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title_ = SP::bold(this, QStringLiteral("market_sales_title"), 1.1);
    layout->addWidget(title_);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(8);
    layout->addLayout(cards_);
    MivoScope::watch(this, state_, [this] {
        // Only a visible list reloads on state changes; a hidden one catches up in showEvent.
        if (isVisible() && placeKey(state_) != loadedFor_)
            _load();
        refresh();
    });
    refresh();
}

void MarketSaleList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placeKey(state_) != loadedFor_)
        _load();
}

void MarketSaleList::setFilter(const QString& kind) {
    // Setting the same filter again does no rebuild.
    if (kind == filter_)
        return;
    filter_ = kind;
    refresh();
}

QCoro::Task<> MarketSaleList::_load() {
    MarketLink* market = MarketScope::find(this);
    // Without a market link nothing loads and loadedFor_ keeps its old key.
    if (!market)
        co_return;
    // The key is recorded before the request, so state changes during the await do not start a
    // duplicate load.
    loadedFor_ = placeKey(state_);
    // Each load bumps the generation; a reply is applied only when no later load has started
    // since.
    const int generation = ++generation_;
    const QPointer<MarketSaleList> self(this);
    const MarketApi api = market->api();
    const TripFix at = state_.fix.value_or(kDefaultFix);
    std::optional<std::vector<MarketSale>> sales;
    try {
        sales = co_await api.sales(at.lat, at.lng, state_.radiusKm);
    } catch (...) {
    }
    // self is checked first because generation_ is read through it.
    if (!self || generation != self->generation_)
        co_return;
    // On failure the old sales stay shown, and the cleared key makes the next show or state change
    // try again.
    if (sales)
        sales_ = std::move(*sales);
    else
        loadedFor_.clear();
    refresh();
    // loaded is emitted after a failure as well as after success.
    emit loaded();
}

void MarketSaleList::refresh() {
    const AppLocalizations& l = AppLocalizations::of(state_.lang());
    title_->setText(
        state_.pick(QStringLiteral("លក់ដោយអ្នកដទៃ"), QStringLiteral("For sale by others")));
    // Without a session, no sales are dropped as the user's own.
    const QString me = state_.session ? state_.session->id : QString();
    std::vector<const MarketSale*> shown;
    // The key starts with the locale, so a language switch rebuilds the card texts; for example
    // "en a1 b2".
    QString key = state_.locale;
    for (const MarketSale& sale : sales_) {
        if ((!me.isEmpty() && sale.ownerId == me) || (!filter_.isEmpty() && sale.kind != filter_))
            continue;
        shown.push_back(&sale);
        key += QLatin1Char(' ') + sale.id;
    }
    // Cards are made again only when what they show changed, so a store
    // change elsewhere keeps the focus and a click in progress.
    if (key == shownKey_)
        return;
    shownKey_ = key;
    SP::clear(cards_);
    shown_ = 0;
    for (const MarketSale* s : shown) {
        const MarketSale& sale = *s;
        QFrame* card = SP::card(this, QStringLiteral("market_sale_") + sale.id);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 12, 16, 12);
        QLabel* title = SP::bold(card);
        title->setText(sale.title);
        layout->addWidget(title);
        QLabel* kind = SP::line(card);
        kind->setText(ListingWords::_kindLabel(l, sale.kind));
        layout->addWidget(kind);
        if (!sale.note.isEmpty()) {
            QLabel* note = SP::line(card);
            note->setText(sale.note);
            layout->addWidget(note);
        }
        QLabel* price = SP::bold(card, QStringLiteral("sale_price_") + sale.id);
        price->setText(moneyUsd(sale.usd()) + QStringLiteral(" · ") + moneyKhr(sale.usd()));
        layout->addWidget(price);
        if (!sale.sellerName.isEmpty()) {
            QLabel* seller = SP::line(card);
            seller->setText(sale.sellerName + QStringLiteral(" · ") + sale.sellerPhone);
            layout->addWidget(seller);
        }
        QPushButton* buyButton = SP::button(card, QStringLiteral("buy_") + sale.id, "main");
        buyButton->setText(state_.pick(QStringLiteral("ទិញ"), QStringLiteral("Buy")));
        layout->addWidget(buyButton, 0, Qt::AlignLeft);
        // The sale is copied into the lambda, since a later load replaces sales_ while this card
        // may still exist.
        connect(buyButton, &QPushButton::clicked, this, [this, sale] { buy(sale); });
        cards_->addWidget(card);
        ++shown_;
    }
    // The heading hides when no card is shown.
    title_->setVisible(shown_ > 0);
}

void MarketSaleList::buy(const MarketSale& sale) {
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = sale.title;
    booking.amountUsd = sale.usd();
    booking.detail = sale.kind;
    // The sale's kind fills both detail and vehicleId.
    booking.vehicleId = sale.kind;
    // A sale reference has no item id and a quantity of 1.
    booking.listing = ListingRef{QStringLiteral("sale"), sale.id, QString(), 1};
    state_.setBooking(booking);
    Routes::openPay(this, state_);
}
