#pragma once

#include "rides/trip_quote.h"

#include <QString>
#include <cstdint>
#include <optional>

// The optional terms of a trip to price.
struct PriceOptions {
    std::int64_t hours = 0;
    // The service's road distance and travel minutes, when it answered.
    std::optional<std::int64_t> routeMeters;
    std::optional<std::int64_t> traffic;
    QString vehicle;
};

// Prices a trip with the active card and signs the result with its fare proof.
TripQuote priceTrip(const QString& kind, double lat1, double lng1, double lat2, double lng2,
                    const PriceOptions& options = {});
