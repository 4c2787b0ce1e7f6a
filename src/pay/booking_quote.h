#pragma once

#include "model/records.h"
#include "rides/trip_quote.h"

#include <QString>
#include <optional>

// The rate-card kind a booking was priced as; none for sales and goods, which
// have no automatic price.
std::optional<QString> _quoteKind(const Booking& b);
// The booking's automatic price rebuilt from its own terms, only when its card
// is known and its proof checks out.
std::optional<TripQuote> _bookingQuote(const Booking& b);
std::optional<double> _automaticUsd(const Booking& b);
