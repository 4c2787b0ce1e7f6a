/*
 * A board of vehicles to rent or buy, in three groups of offer tiles. The groups are regular
 * vehicles from the market config, the person's own listed vehicles in range, and other people's
 * market vehicles fetched for the current place and radius. Rent mode adds a dropoff picker and a
 * duration, and tiles show only once a sale mode or a duration makes them priceable. rebuild()
 * recreates tiles only when the mode or the shown ids change; otherwise, like refresh(), it just
 * rewrites texts and visibility. Two coroutines fetch the road route and the market vehicles. Each
 * is tagged with a generation counter so that only the newest result is applied.
 */
#include "market/ui/trade_board.h"

#include "app/ui/flow_layout.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "l10n/typed_number.h"
#include "market/market_config.h"
#include "market/market_link.h"
#include "market/rental_booking.h"
#include "market/ui/market_scope.h"
#include "model/state.h"
#include "rides/route_quote.h"
#include "rides/ui/dropoff.h"
#include "rides/ui/offer_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// A year of hours; longer rentals are not offered.
constexpr std::int64_t kMostHours = 8760;

// Integer division truncates, so 30 hours reads as 1 day, 72 as 3 days, 168 as 1 week and 200 as 1
// week.
QString hoursLabel(LocaleCode lang, std::int64_t hours) {
    if (hours < 24)
        return QString::number(hours) + pick(lang, QStringLiteral(" ម៉ោង"), QStringLiteral(" h"));
    if (hours < 168)
        return QString::number(hours / 24) +
               pick(lang, QStringLiteral(" ថ្ងៃ"), QStringLiteral(" day"));
    return QString::number(hours / 168) +
           pick(lang, QStringLiteral(" សប្តាហ៍"), QStringLiteral(" week"));
}

} // namespace

TradeBoard::TradeBoard(MivoState& state, std::function<void(const Booking&)> order, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , order_(std::move(order))
    , dropoff_(state.cityId) {
    setObjectName(QStringLiteral("trade_board"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    notice_ = SP::line(this, QStringLiteral("board_notice"));
    layout->addWidget(notice_);
    auto* modes = new FlowLayout(nullptr, 6);
    rentChip_ = SP::chip(this, QStringLiteral("board_rent"));
    saleChip_ = SP::chip(this, QStringLiteral("board_sale"));
    modes->addWidget(rentChip_);
    modes->addWidget(saleChip_);
    layout->addLayout(modes);
    // Both mode chips go through rebuild(), because the mode is part of what decides whether tiles
    // are remade.
    connect(rentChip_, &QPushButton::clicked, this, [this] {
        sale_ = false;
        rebuild();
    });
    connect(saleChip_, &QPushButton::clicked, this, [this] {
        sale_ = true;
        rebuild();
    });

    rentOnly_ = new QWidget(this);
    auto* rent = new QVBoxLayout(rentOnly_);
    rent->setContentsMargins(0, 0, 0, 0);
    picker_ = new Dropoff(
        state_, dropoff_, [this](const QString& id) { setDropoff(id); }, rentOnly_);
    rent->addWidget(picker_);
    howLong_ = SP::bold(rentOnly_);
    rent->addWidget(howLong_);
    auto* chips = new FlowLayout(nullptr, 6);
    // The presets read as 1 h, 4 h, 1 day, 3 days and 1 week. Clicking one clears the field so it
    // never shows a different number.
    for (const std::int64_t h : {1, 4, 24, 72, 168}) {
        QPushButton* chip = SP::chip(rentOnly_, QStringLiteral("rent_hours_") + QString::number(h));
        connect(chip, &QPushButton::clicked, this, [this, h] {
            hoursField_->clear();
            setHours(h);
        });
        hourChips_.emplace_back(chip, h);
        chips->addWidget(chip);
    }
    // Any other whole number of hours, as a person may want 30.
    hoursField_ = new QLineEdit(rentOnly_);
    hoursField_->setObjectName(QStringLiteral("rent_hours_field"));
    hoursField_->setInputMethodHints(Qt::ImhDigitsOnly);
    hoursField_->setMaximumWidth(120);
    chips->addWidget(hoursField_);
    connect(hoursField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A cleared or zeroed field chooses no time: no tile is priced for
        // hours the field no longer shows.
        const std::optional<std::int64_t> h = readWhole(text);
        // For example, "30" gives 30, "99999" is capped at 8760, and "0" or anything readWhole
        // cannot read gives no duration.
        setHours(h && *h >= 1 ? std::optional(std::min(*h, kMostHours)) : std::nullopt);
    });
    rent->addLayout(chips);
    layout->addWidget(rentOnly_);

    chooseHours_ = SP::line(this, QStringLiteral("board_choose_hours"));
    layout->addWidget(chooseHours_);
    section_ = SP::bold(this, QStringLiteral("board_section"));
    layout->addWidget(section_);
    regular_ = new QVBoxLayout;
    regular_->setSpacing(8);
    layout->addLayout(regular_);
    mine_ = SP::bold(this, QStringLiteral("board_mine"));
    layout->addWidget(mine_);
    listed_ = new QVBoxLayout;
    listed_->setSpacing(8);
    layout->addLayout(listed_);
    others_ = SP::bold(this, QStringLiteral("board_market"));
    layout->addWidget(others_);
    othersLayout_ = new QVBoxLayout;
    othersLayout_->setSpacing(8);
    layout->addLayout(othersLayout_);
    closing_ = SP::line(this, QStringLiteral("board_closing"));
    layout->addWidget(closing_);

    // A state change can move the place or radius, so the market list is rechecked before tiles
    // are rebuilt.
    MivoScope::watch(this, state_, [this] {
        loadOthers();
        rebuild();
    });
    // Tiles are built first, so the road and market results have something to refresh when they
    // arrive.
    rebuild();
    load();
    loadOthers();
}

namespace {

// Coordinates are kept to 4 decimals and the radius to 2. A fix of 11.55641 and 104.92824 with
// radius 5 gives "11.5564,104.9282/5.00", and smaller moves do not refetch. With no fix,
// kDefaultFix is used.
QString placeKey(const MivoState& state) {
    const TripFix at = state.fix.value_or(kDefaultFix);
    return QString::number(at.lat, 'f', 4) + QLatin1Char(',') + QString::number(at.lng, 'f', 4) +
           QLatin1Char('/') + QString::number(state.radiusKm, 'f', 2);
}

} // namespace

void TradeBoard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's market link is reachable once the board stands in it.
    loadOthers();
}

void TradeBoard::loadOthers() {
    MarketLink* market = MarketScope::find(this);
    // Nothing is fetched without a link, or when the list was already fetched or is being fetched
    // for this key.
    if (!market || placeKey(state_) == marketFor_)
        return;
    // The key is set before the fetch, so repeated calls while it is in flight do not start
    // another.
    marketFor_ = placeKey(state_);
    const int generation = ++marketGeneration_;
    const TripFix at = state_.fix.value_or(kDefaultFix);
    // The inputs are coroutine parameters, not captures. Parameters are copied into the coroutine
    // frame, whereas captures live in the temporary lambda object that is gone after the first
    // suspension.
    [](QPointer<TradeBoard> self, MarketApi api, TripFix at, double km,
       int generation) -> QCoro::Task<> {
        std::optional<std::vector<MarketVehicle>> found;
        try {
            found = co_await api.vehicles(at.lat, at.lng, km);
        } catch (...) {
        }
        // A newer loadOthers() call bumps the counter, so an older answer is dropped here. A
        // destroyed board is skipped too.
        if (!self || generation != self->marketGeneration_)
            co_return;
        if (found) {
            self->market_ = std::move(*found);
            self->rebuild();
        } else {
            // A failed or thrown fetch clears the key, so the next call retries the same place.
            self->marketFor_.clear();
        }
        emit self->othersLoaded();
    }(QPointer<TradeBoard>(this), market->api(), at, state_.radiusKm, generation);
}

void TradeBoard::setDropoff(const QString& cityId) {
    // The old city's road is dropped so no tile prices against it while load() runs.
    dropoff_ = cityId;
    road_.reset();
    picker_->setCity(cityId);
    refresh();
    load();
}

void TradeBoard::setHours(std::optional<std::int64_t> hours) {
    hours_ = hours;
    refresh();
}

void TradeBoard::load() {
    const int generation = ++roadGeneration_;
    [](QPointer<TradeBoard> self, MivoState& store, QString city, int generation) -> QCoro::Task<> {
        const std::optional<RoadRoute> road = co_await _roadTo(store, city);
        if (!self)
            co_return;
        // The result is kept only if it is the newest request and is still for the current
        // dropoff. roadSettled is emitted even when the result is discarded or empty.
        if (road && generation == self->roadGeneration_ && city == self->dropoff_) {
            self->road_ = road;
            self->refresh();
        }
        emit self->roadSettled();
    }(QPointer<TradeBoard>(this), state_, dropoff_, generation);
}

OfferTile* TradeBoard::tile(const QString& id, const QString& titleKm, const QString& titleEn,
                            double listedUsd, const QString& offerKey, const QString& vehicleId,
                            bool withDriver, const std::optional<ListingRef>& listing) {
    OfferSpec spec;
    spec.titleKm = titleKm;
    spec.titleEn = titleEn;
    spec.listedUsd = listedUsd;
    spec.offerKey = offerKey;
    spec.withDriver = withDriver;
    // Only rent tiles get a quote. It reads hours_, dropoff_ and road_ when called, so refresh()
    // reprices tiles without rebuilding them, and it gives nothing until a duration is chosen.
    if (!sale_)
        spec.quote = [this, vehicleId](bool driver) -> std::optional<TripQuote> {
            if (!hours_)
                return std::nullopt;
            return routeQuote(state_, dropoff_,
                              driver ? QStringLiteral("rent") : QStringLiteral("rent-self"), road_,
                              vehicleId, *hours_);
        };
    // The mode is copied into the order callback, so a tile books in the mode it was built for.
    const bool sale = sale_;
    auto* t = new OfferTile(
        state_, std::move(spec),
        [this, sale, titleEn, vehicleId, listing](double amount, bool driver,
                                                  const std::optional<TripQuote>& quote) {
            // Without an order callback, choosing an offer does nothing.
            if (!order_)
                return;
            Booking booking = rentalBooking(sale, titleEn, vehicleId, amount, driver, quote);
            booking.listing = listing;
            order_(booking);
        },
        this);
    t->setObjectName(id);
    // tiles_ lets refresh() show, hide and reprice every tile.
    tiles_.push_back(t);
    return t;
}

void TradeBoard::rebuild() {
    QStringList shown;
    QStringList mine;
    // shown holds own vehicles in coverage. mine holds the serviceId of every own vehicle in or
    // out of range, so their market copies are left out of the others group.
    for (const ListedVehicle& v : state_.vehicles) {
        if (state_.covers(v.latitude, v.longitude))
            shown << v.id;
        mine << v.serviceId;
    }
    // When no one is signed in, me is empty and the owner check is skipped.
    const QString me = state_.session ? state_.session->id : QString();
    std::vector<const MarketVehicle*> others;
    for (const MarketVehicle& v : market_) {
        if ((!me.isEmpty() && v.ownerId == me) || mine.contains(v.id) ||
            !state_.covers(v.latitude, v.longitude))
            continue;
        others.push_back(&v);
        shown << v.id;
    }
    const std::pair<bool, QStringList> wanted{sale_, shown};
    // The same mode with the same ids in the same order keeps the existing tiles and only
    // refreshes them.
    if (madeFor_ == wanted) {
        refresh();
        return;
    }
    madeFor_ = wanted;
    // tiles_ is emptied first so refresh() never touches the tiles being cleared.
    tiles_.clear();
    SP::clear(regular_);
    SP::clear(listed_);
    SP::clear(othersLayout_);
    const QString mode = sale_ ? QStringLiteral("sale") : QStringLiteral("rent");
    for (const VehicleOffer& v : MarketConfig::cambodia().regularVehicles())
        regular_->addWidget(tile(QStringLiteral("board_") + v.id, v.nameKm, v.nameEn,
                                 v.priceUsd.value_or(v.scale * 400), mode + QLatin1Char(':') + v.id,
                                 v.id, true));
    for (const ListedVehicle& v : state_.vehicles)
        if (shown.contains(v.id))
            listed_->addWidget(
                tile(QStringLiteral("board_") + v.id, v.kind, v.kind, MivoState::listedPrice(v),
                     mode + QStringLiteral(":listed:") + v.id, listedOfferId(v), v.withDriver));
    for (const MarketVehicle* m : others) {
        // Only the kind is copied, so the price and offer id for a market vehicle come from its
        // kind and defaults alone.
        ListedVehicle v;
        v.kind = m->kind;
        othersLayout_->addWidget(
            tile(QStringLiteral("board_") + m->id, m->kind, m->kind, MivoState::listedPrice(v),
                 mode + QStringLiteral(":market:") + m->id, listedOfferId(v), m->withDriver,
                 ListingRef{QStringLiteral("vehicle"), m->id, QString(), 1}));
    }
    refresh();
}

void TradeBoard::refresh() {
    const LocaleCode lang = state_.lang();
    notice_->setText(state_.pick(
        QStringLiteral("ឡាន ម៉ូតូ កង់ ទូកទូក — ជួល ឬទិញ មានអ្នកបើក ឬអត់។"),
        QStringLiteral(
            "Car, motorcycle, bicycle, or tuktuk — rent or buy, with a driver or without.")));
    rentChip_->setText(state_.pick(QStringLiteral("ជួល"), QStringLiteral("For rent")));
    rentChip_->setChecked(!sale_);
    saleChip_->setText(state_.pick(QStringLiteral("លក់"), QStringLiteral("For sale")));
    saleChip_->setChecked(sale_);
    rentOnly_->setVisible(!sale_);
    howLong_->setText(state_.pick(QStringLiteral("រយៈពេល"), QStringLiteral("How long")));
    for (const auto& [chip, h] : hourChips_) {
        chip->setText(hoursLabel(lang, h));
        // Comparing with the optional checks no chip when no duration is chosen. A typed 30 checks
        // none, and a typed 24 checks the "1 day" chip.
        chip->setChecked(h == hours_);
    }
    const QString hoursWord = state_.pick(QStringLiteral("ម៉ោង"), QStringLiteral("Hours"));
    hoursField_->setPlaceholderText(hoursWord);
    hoursField_->setAccessibleName(hoursWord);
    // With no duration in rent mode, the hint shows and the headers and tiles hide. Each group
    // header also needs at least one tile in its group.
    const bool priced = sale_ || hours_.has_value();
    chooseHours_->setVisible(!priced);
    chooseHours_->setText(
        state_.pick(QStringLiteral("ជ្រើសរយៈពេលជួល។"), QStringLiteral("Choose how long to rent.")));
    section_->setVisible(priced);
    section_->setText(
        sale_ ? state_.pick(QStringLiteral("លក់"), QStringLiteral("For sale"))
              : state_.pick(QStringLiteral("យានធម្មតា"), QStringLiteral("Regular vehicles")));
    mine_->setText(state_.pick(QStringLiteral("យានរបស់ខ្ញុំ"), QStringLiteral("My vehicles")));
    mine_->setVisible(priced && listed_->count() > 0);
    others_->setText(
        state_.pick(QStringLiteral("យានរបស់អ្នកដទៃ"), QStringLiteral("Other people's vehicles")));
    others_->setVisible(priced && othersLayout_->count() > 0);
    closing_->setText(state_.pick(
        QStringLiteral("ឧទាហរណ៍យានរបស់ដៃគូ។ Mivo មិនកាន់កាប់ និងមិនដំណើរការយានទេ។"),
        QStringLiteral("Examples of partner-owned vehicles. Mivo does not own or operate them.")));
    for (OfferTile* t : tiles_) {
        t->setVisible(priced);
        if (priced)
            t->refresh();
    }
}
