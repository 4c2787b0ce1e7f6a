/*
 * Store operations for the service area: whether a point lies within the chosen radius of the
 * user's position, changing that radius, and switching the delivery city.
 */
#include "model/state.h"

#include "market/market_config.h"
#include "rides/geo.h"

#include <algorithm>
#include <cmath>

namespace {

// 101 km stands for the whole country.
constexpr double kWholeCountryKm = 101;

} // namespace

bool MivoState::covers(double lat, double lng) const {
    // A radius of 101 km or more covers every point, whatever the distance.
    if (radiusKm >= kWholeCountryKm)
        return true;
    // Without a position fix, distances are measured from kDefaultFix.
    const TripFix here = fix.value_or(kDefaultFix);
    return kmBetween(here.lat, here.lng, lat, lng) <= radiusKm;
}

void MivoState::setRadius(double r) {
    // NaN is rejected first, because std::clamp would return NaN unchanged.
    if (std::isnan(r))
        return;
    const double clamped = std::clamp(r, 1.0, kWholeCountryKm);
    // A change under 0.01 km, such as 5.004 against 5, is dropped without notifying.
    if (std::fabs(clamped - radiusKm) < 0.01)
        return;
    radiusKm = clamped;
    notifyListeners();
}

const City& MivoState::city() const {
    return MarketConfig::cambodia().city(cityId);
}

void MivoState::deliverToCity(const QString& id) {
    const City& c = MarketConfig::cambodia().city(id);
    // cityId takes the id of the city returned, not the argument, and the fix moves to that city's
    // centre.
    cityId = c.id;
    fix = c.centre();
    notifyListeners();
}
