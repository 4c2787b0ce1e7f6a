#pragma once

#include "rides/road_route.h"

#include <QString>
#include <cstdint>
#include <optional>

enum class GapWay { crow, walk, drive };

// One way of covering the distance between two people.
struct GapLeg {
    GapWay way = GapWay::crow;
    std::int64_t meters = 0;
    std::int64_t minutes = 0;
    // True when the figures come from a service route.
    bool routed = false;
    bool operator==(const GapLeg&) const = default;
};

struct Gap {
    GapLeg crow;
    GapLeg walk;
    GapLeg drive;
    bool operator==(const Gap&) const = default;
};

// Estimates: straight across, on foot at 5 km/h over 1.15 times the line, and by
// road with the active card.
Gap gapBetween(double lat1, double lng1, double lat2, double lng2);

// Replaces the walking and driving estimates by routes that carry a distance.
Gap gapWithRoutes(const Gap& gap, const std::optional<RoadRoute>& drive,
                  const std::optional<RoadRoute>& walk);

// "999 m", "1.5 km", "12 km".
QString gapDistance(std::int64_t meters);
