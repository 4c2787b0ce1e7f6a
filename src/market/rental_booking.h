#pragma once

#include "model/records.h"
#include "rides/trip_quote.h"

#include <QString>
#include <optional>

// The vehicle id a listed vehicle rents as: the regular vehicle its kind names
// (regularVehicleFor), else the kind in lower case.
QString listedOfferId(const ListedVehicle& vehicle);

// The booking of a rental board order (also of a sale): kind rent, the detail
// "rent" or "sale" and "with-driver" or "self-drive", and the quote's terms and
// proof when there is one.
Booking rentalBooking(bool sale, const QString& title, const QString& vehicleId, double amountUsd,
                      bool withDriver, const std::optional<TripQuote>& quote);
