#pragma once

#include "rides/trip_fix.h"

#include <QCoroTask>
#include <optional>

inline constexpr int kLocationLimitMs = 15000;

// The device's real position, asked for only when a trip is shared.
class TripLocation {
public:
    // None when the platform has no position service, refuses access, fails or
    // gives no fix within limitMs.
    static QCoro::Task<std::optional<TripFix>> current(int limitMs = kLocationLimitMs);
};
