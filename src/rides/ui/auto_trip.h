#pragma once

#include "market/market_config.h"
#include "model/records.h"
#include "rides/road_route.h"
#include "rides/trip_quote.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class Dropoff;
class MivoState;
class OfferTile;
class QLabel;

// Ride or parcel offers to a drop-off city: the picker, the trip's distance and
// time, and one priced tile per vehicle (one "Send now" tile for parcels). The
// road route to the city is asked for on creation and on each new drop-off; an
// answer that comes after the drop-off changed or the element closed is
// dropped.
class AutoTrip : public QWidget {
    Q_OBJECT

public:
    using Book = std::function<void(const Booking&)>;

    AutoTrip(MivoState& state, std::vector<VehicleOffer> vehicles, bool parcel, Book book,
             QWidget* parent = nullptr);

    const QString& dropoff() const { return dropoff_; }
    const std::optional<RoadRoute>& route() const { return route_; }
    void setDropoff(const QString& cityId);
    // The quote the distance line shows.
    TripQuote headline() const;

signals:
    // A route request finished, with or without an answer used.
    void routeSettled();

private:
    void load();
    void refresh();
    TripQuote quoteFor(const QString& kind, const QString& vehicle) const;

    MivoState& state_;
    std::vector<VehicleOffer> vehicles_;
    bool parcel_;
    Book book_;
    QString dropoff_;
    std::optional<RoadRoute> route_;
    Dropoff* picker_;
    QLabel* distance_;
    QLabel* routed_;
    std::vector<OfferTile*> tiles_;
};
