#pragma once

#include "rides/trip_quote.h"

#include <QString>
#include <optional>

// The fare key of an offer tile: with a quote, the offer key, "driver" or
// "self", and the quote's metres, minutes and hours, joined by ":"; without a
// quote, the offer key alone.
QString offerFareKey(const QString& offerKey, bool withDriver,
                     const std::optional<TripQuote>& quote);
