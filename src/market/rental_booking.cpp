/*
 * Builds the Booking for a rental-board order or a sale, and picks the offer id that a listed
 * vehicle rents under.
 */
#include "market/rental_booking.h"

#include "market/vehicle_kind.h"

QString listedOfferId(const ListedVehicle& vehicle) {
    const VehicleOffer* offer = regularVehicleFor(vehicle.kind);
    // When no regular vehicle matches, the kind's lower case is used, so "Tuk" becomes "tuk".
    return offer ? offer->id : vehicle.kind.toLower();
}

Booking rentalBooking(bool sale, const QString& title, const QString& vehicleId, double amountUsd,
                      bool withDriver, const std::optional<TripQuote>& quote) {
    Booking b;
    b.kind = BookKind::rent;
    b.title = title;
    b.amountUsd = amountUsd;
    // For example, sale false and withDriver true give "rent · with-driver".
    b.detail = (sale ? QStringLiteral("sale") : QStringLiteral("rent")) + QStringLiteral(" · ") +
               (withDriver ? QStringLiteral("with-driver") : QStringLiteral("self-drive"));
    b.vehicleId = vehicleId;
    // Without a quote, distance, time, proof and card keep Booking's defaults.
    if (quote) {
        b.meters = quote->meters;
        b.minutes = quote->minutes;
        b.hours = quote->hours;
        b.proof = quote->proof;
        b.card = quote->card;
    }
    return b;
}
