#pragma once

// A position in decimal degrees (WGS-84).
struct TripFix {
    double lat = 0;
    double lng = 0;
    bool operator==(const TripFix&) const = default;
};

// Phnom Penh centre: the position used while none is set.
inline constexpr TripFix kDefaultFix{11.5564, 104.9282};
