#pragma once

#include "model/records.h"

#include <cstdint>
#include <optional>

// What Mivo pays the driver of a booking for arriving faster than the card's
// average time, in cents; 0 without a booking, distance, time or a priced kind.
std::int64_t fastBonusCents(const std::optional<Booking>& booking);
