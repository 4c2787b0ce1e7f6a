/*
 * Computes the box a map shows around two positions and measures its width and height.
 */
#include "rides/map_frame.h"

#include "rides/geo.h"

#include <algorithm>
#include <cmath>

double MapFrame::widthDegrees() const {
    return std::fabs(east - west);
}

double MapFrame::heightDegrees() const {
    return std::fabs(north - south);
}

double MapFrame::widthKm() const {
    // Measured on the southern edge, so the same degrees give fewer kilometres farther from the
    // equator.
    return kmBetween(south, west, south, east);
}

MapFrame mapFrame(double lat1, double lng1, double lat2, double lng2) {
    const auto [minLat, maxLat] = std::minmax(lat1, lat2);
    const auto [minLng, maxLng] = std::minmax(lng1, lng2);
    // Points 0.1° apart get max(0.045, 0.08) = 0.08° of padding; points 1° apart get 0.45°.
    const double latPad = std::max((maxLat - minLat) * 0.45, 0.08);
    const double lngPad = std::max((maxLng - minLng) * 0.45, 0.08);
    return MapFrame{minLng - lngPad, maxLng + lngPad, minLat - latPad, maxLat + latPad};
}
