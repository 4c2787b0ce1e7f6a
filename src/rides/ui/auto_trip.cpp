/*
 * Builds the ride or parcel offers: a Dropoff picker, a distance and time line, a note shown only
 * for routed quotes, and offer tiles whose quotes come from quoteFor. Every quote is computed from
 * the current drop-off and the last road route. Changing the drop-off clears the route, refreshes
 * the tiles and the line, then asks for a new route through load. load's coroutine holds a
 * QPointer and the city it asked about, and uses the answer only if the widget still exists and
 * the drop-off is unchanged. It emits routeSettled whether or not the answer was used.
 */
#include "rides/ui/auto_trip.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"
#include "rides/route_quote.h"
#include "rides/trip_booking.h"
#include "rides/ui/dropoff.h"
#include "rides/ui/offer_tile.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// The drop-off starts as the state's city id, and the picker and the first route request both use
// that value.
AutoTrip::AutoTrip(MivoState& state, std::vector<VehicleOffer> vehicles, bool parcel, Book book,
                   QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , vehicles_(std::move(vehicles))
    , parcel_(parcel)
    , book_(std::move(book))
    , dropoff_(state.cityId) {
    setObjectName(QStringLiteral("auto_trip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // A picker change goes through setDropoff, so the route, the tiles and the line are reset
    // together.
    picker_ = new Dropoff(
        state_, dropoff_, [this](const QString& id) { setDropoff(id); }, this);
    layout->addWidget(picker_);
    distance_ = new QLabel(this);
    distance_->setObjectName(QStringLiteral("trip_distance"));
    routed_ = new QLabel(this);
    routed_->setObjectName(QStringLiteral("trip_routed"));
    routed_->setWordWrap(true);
    layout->addWidget(distance_);
    layout->addWidget(routed_);

    // A booking is dropped when no book action was given.
    const auto order = [this](Booking b) {
        if (book_)
            book_(b);
    };
    // Parcels get one tile quoted as "delivery" with no vehicle. Rides get one tile per vehicle,
    // quoted as "ride" with that vehicle's id.
    if (parcel_) {
        OfferSpec spec;
        spec.titleKm = QStringLiteral("ផ្ញើឥឡូវ");
        spec.titleEn = QStringLiteral("Send now");
        spec.subtitleKm = QStringLiteral("គ្មានប្រភេទហាមឃាត់លើកលែងតែច្បាប់។");
        spec.subtitleEn = QStringLiteral("No category bans except the law.");
        spec.offerKey = QStringLiteral("send");
        spec.fixedMode = true;
        // The tile's bool argument is ignored. The quote is computed afresh each time the tile
        // asks, from the drop-off and route current at that moment.
        spec.quote = [this](bool) {
            return std::optional<TripQuote>(quoteFor(QStringLiteral("delivery"), QString()));
        };
        auto* tile = new OfferTile(
            state_, std::move(spec),
            [order](double amount, bool, const std::optional<TripQuote>& quote) {
                order(parcelBooking(amount, quote));
            },
            this);
        tile->setObjectName(QStringLiteral("send_offer"));
        tiles_.push_back(tile);
    } else {
        for (const VehicleOffer& vehicle : vehicles_) {
            OfferSpec spec;
            spec.titleKm = vehicle.nameKm;
            spec.titleEn = vehicle.nameEn;
            // The motorcycle subtitle appears only when other vehicles are listed beside it, not
            // when the list holds the motorcycle alone.
            if (vehicle.id == QLatin1String("motorcycle") && vehicles_.size() > 1) {
                spec.subtitleKm = QStringLiteral("គ្មានរ៉ឺម៉ក។ អ្នករួមដំណើរអង្គុយពីក្រោយអ្នកបើក។");
                spec.subtitleEn =
                    QStringLiteral("No trailer. The passenger sits behind the driver.");
            }
            spec.offerKey = QStringLiteral("ride:") + vehicle.id;
            spec.fixedMode = true;
            // The id is copied out for the quote lambda, and the booking lambda captures the whole
            // vehicle by value, so neither lambda depends on the loop variable.
            const QString id = vehicle.id;
            spec.quote = [this, id](bool) {
                return std::optional<TripQuote>(quoteFor(QStringLiteral("ride"), id));
            };
            auto* tile = new OfferTile(
                state_, std::move(spec),
                [order, vehicle](double amount, bool withDriver,
                                 const std::optional<TripQuote>& quote) {
                    order(rideBooking(vehicle, amount, withDriver, quote));
                },
                this);
            tile->setObjectName(QStringLiteral("ride_offer_") + vehicle.id);
            tiles_.push_back(tile);
        }
    }
    for (OfferTile* tile : tiles_)
        layout->addWidget(tile);

    // Store changes, such as a language switch, rerun refresh for the distance texts.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
    load();
}

TripQuote AutoTrip::quoteFor(const QString& kind, const QString& vehicle) const {
    return routeQuote(state_, dropoff_, kind, route_, vehicle);
}

// The distance line follows the first tile: delivery for parcels or an empty vehicle list,
// otherwise the first vehicle's ride.
TripQuote AutoTrip::headline() const {
    if (parcel_ || vehicles_.empty())
        return quoteFor(QStringLiteral("delivery"), QString());
    return quoteFor(QStringLiteral("ride"), vehicles_.front().id);
}

void AutoTrip::setDropoff(const QString& cityId) {
    dropoff_ = cityId;
    // The old route belongs to the previous city; keeping it would price the new drop-off along
    // the wrong road.
    route_.reset();
    picker_->setCity(cityId);
    for (OfferTile* tile : tiles_)
        tile->refresh();
    refresh();
    load();
}

void AutoTrip::load() {
    // The city is passed by value, so after the await it still names the drop-off that was asked
    // about. The QPointer turns null if the widget is deleted while the request is pending.
    [](QPointer<AutoTrip> self, MivoState& store, QString city) -> QCoro::Task<> {
        const auto route = co_await _roadTo(store, city);
        if (!self)
            co_return;
        // An answer for an earlier drop-off, or an empty answer, leaves the current route and
        // tiles as they are.
        if (self->dropoff_ == city && route) {
            self->route_ = route;
            for (OfferTile* tile : self->tiles_)
                tile->refresh();
            self->refresh();
        }
        // Emitted even when the answer was dropped, but not once the widget is gone.
        emit self->routeSettled();
    }(QPointer<AutoTrip>(this), state_, dropoff_);
}

void AutoTrip::refresh() {
    const TripQuote quote = headline();
    // For example, 12345 meters and 18 minutes show "12.3 km · 18 min" in English.
    distance_->setText(QString::number(double(quote.meters) / 1000, 'f', 1) +
                       state_.pick(QStringLiteral(" គ.ម · "), QStringLiteral(" km · ")) +
                       QString::number(quote.minutes) +
                       state_.pick(QStringLiteral(" នាទី"), QStringLiteral(" min")));
    routed_->setText(state_.pick(QStringLiteral("ចម្ងាយតាមផ្លូវ និងចរាចរណ៍ថ្ងៃនេះ។"),
                                 QStringLiteral("Distance follows the road in today's traffic.")));
    // The road-and-traffic note appears only when the headline quote is marked as routed.
    routed_->setVisible(quote.routed);
}
