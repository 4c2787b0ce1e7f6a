#pragma once

#include "market/market_config.h"
#include "model/records.h"
#include "rides/trip_quote.h"

#include <optional>

// The booking an offer tile's "Order" makes of a ride: titled by the vehicle's
// English name, with the amount in force and the quote's terms and proof.
Booking rideBooking(const VehicleOffer& vehicle, double amountUsd, bool withDriver,
                    const std::optional<TripQuote>& quote);

// The booking of a parcel sent anywhere: "Send anything", open delivery.
Booking parcelBooking(double amountUsd, const std::optional<TripQuote>& quote);
