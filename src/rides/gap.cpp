/*
 * Estimates how far apart two people are in three ways: straight across, on foot and by road.
 * Service routes can replace the walking and driving estimates. gapBetween derives all three from
 * the haversine distance; gapWithRoutes keeps the straight line and swaps in each route that has a
 * positive distance; gapDistance formats metres for display.
 */
#include "rides/gap.h"

#include "rides/geo.h"
#include "rides/rate_card.h"
#include "rides/saturating.h"

#include <algorithm>
#include <cmath>

namespace {

// Closer than this, two people are in the same place.
constexpr std::int64_t kSamePlaceMeters = 30;

GapLeg routedLeg(const GapLeg& estimate, const std::optional<RoadRoute>& route) {
    // A route with no positive distance keeps the estimate; a used route's minutes are raised to
    // at least 1, so a routed leg never shows zero time.
    if (!route || route->distanceMeters <= 0)
        return estimate;
    return GapLeg{estimate.way, route->distanceMeters, std::max<std::int64_t>(route->minutes, 1),
                  true};
}

} // namespace

Gap gapBetween(double lat1, double lng1, double lat2, double lng2) {
    const std::int64_t straight = saturating::round(kmBetween(lat1, lng1, lat2, lng2) * 1000);
    // Under 30 m all three legs are zero and none is routed.
    if (straight < kSamePlaceMeters)
        return Gap{
            {GapWay::crow, 0, 0, false}, {GapWay::walk, 0, 0, false}, {GapWay::drive, 0, 0, false}};
    // For example, 1000 m straight gives 1150 m on foot, and 1150 / 5000 × 60 = 13.8, which rounds
    // up to 14 minutes.
    const std::int64_t walkMeters = saturating::round(1.15 * double(straight));
    const std::int64_t walkMinutes =
        walkMeters > 0 ? std::int64_t(std::ceil(double(walkMeters) / 5000 * 60)) : 0;
    const RateCard card = RateCard::active();
    // The road estimate applies the card's road factor and minimum distance, so a 40 m gap still
    // drives at least minMeters.
    const std::int64_t driveMeters = card.roadMeters(double(straight) / 1000);
    const std::int64_t driveMinutes = card.averageMinutes(driveMeters);
    return Gap{{GapWay::crow, straight, 0, false},
               {GapWay::walk, walkMeters, walkMinutes, false},
               {GapWay::drive, driveMeters, driveMinutes, false}};
}

Gap gapWithRoutes(const Gap& gap, const std::optional<RoadRoute>& drive,
                  const std::optional<RoadRoute>& walk) {
    return Gap{gap.crow, routedLeg(gap.walk, walk), routedLeg(gap.drive, drive)};
}

QString gapDistance(std::int64_t meters) {
    if (meters < 1000)
        return QString::number(meters) + QStringLiteral(" m");
    const double km = double(meters) / 1000;
    // From 10 km the figure is rounded to whole kilometres (12400 gives "12 km"); below that it
    // keeps one decimal (1500 gives "1.5 km").
    if (km >= 10)
        return QString::number(saturating::round(km)) + QStringLiteral(" km");
    return QString::number(km, 'f', 1) + QStringLiteral(" km");
}
