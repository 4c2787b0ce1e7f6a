/*
 * Prices a trip from the user's position, or the default fix when none is set, to a city's centre.
 * _roadTo fetches the driving route. routeQuote takes that result, or none, and passes its
 * distance and minutes on to priceTrip.
 */
#include "rides/route_quote.h"

#include "market/market_config.h"
#include "model/state.h"

QCoro::Task<std::optional<RoadRoute>> _roadTo(const MivoState& store, const QString& cityId) {
    const TripFix from = store.fix.value_or(kDefaultFix);
    const TripFix to = MarketConfig::cambodia().city(cityId).centre();
    // A signed-out user, or a session without a token, sends an empty token.
    const QString token = store.session && store.session->token ? *store.session->token : QString();
    return roadRoute(from, to, token, QStringLiteral("DRIVE"), store.api.baseUrl());
}

TripQuote routeQuote(const MivoState& store, const QString& cityId, const QString& kind,
                     const std::optional<RoadRoute>& route, const QString& vehicle,
                     std::int64_t hours) {
    const TripFix from = store.fix.value_or(kDefaultFix);
    const TripFix to = MarketConfig::cambodia().city(cityId).centre();
    PriceOptions options;
    options.hours = hours;
    options.vehicle = vehicle;
    // Without a route, routeMeters and traffic stay unset. A route whose distance is 0 still
    // passes 0 as routeMeters.
    if (route) {
        options.routeMeters = route->distanceMeters;
        options.traffic = route->minutes;
    }
    return priceTrip(kind, from.lat, from.lng, to.lat, to.lng, options);
}
