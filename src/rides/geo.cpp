/*
 * Gives the spherical distance between two positions in degrees, and a position moved due north.
 */
#include "rides/geo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double kmBetween(double lat1, double lng1, double lat2, double lng2) {
    const double rad = std::numbers::pi / 180;
    const double dLat = (lat2 - lat1) * rad;
    const double dLng = (lng2 - lng1) * rad;
    const double h = std::pow(std::sin(dLat / 2), 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin(dLng / 2), 2);
    // Rounding can push h a hair past 1 for nearly opposite points.
    const double c = std::clamp(h, 0.0, 1.0);
    // 12742 is twice the 6371 km radius, so this is 2R·atan2(√h, √(1−h)).
    return 12742 * std::atan2(std::sqrt(c), std::sqrt(1 - c));
}

TripFix northOf(const TripFix& fix, double km) {
    // Only the latitude changes, and nothing wraps past the pole.
    return TripFix{fix.lat + km / 111, fix.lng};
}
