/*
 * Builds Booking records for a ride and for a parcel. When a quote is given, both copy its
 * distance, minutes, proof and card into the booking.
 */
#include "rides/trip_booking.h"

namespace {

// Takes the booking by value and returns the changed copy; with no quote those fields keep their
// defaults.
Booking withQuote(Booking b, const std::optional<TripQuote>& quote) {
    if (quote) {
        b.meters = quote->meters;
        b.minutes = quote->minutes;
        b.proof = quote->proof;
        b.card = quote->card;
    }
    return b;
}

} // namespace

Booking rideBooking(const VehicleOffer& vehicle, double amountUsd, bool withDriver,
                    const std::optional<TripQuote>& quote) {
    Booking b;
    b.kind = BookKind::ride;
    b.title = vehicle.nameEn;
    b.amountUsd = amountUsd;
    // withDriver picks the detail tag, "with-driver" or "self-drive".
    b.detail = withDriver ? QStringLiteral("with-driver") : QStringLiteral("self-drive");
    // Ride matching prefers this vehicle id over the title.
    b.vehicleId = vehicle.id;
    return withQuote(b, quote);
}

// A parcel booking sets no vehicle id.
Booking parcelBooking(double amountUsd, const std::optional<TripQuote>& quote) {
    Booking b;
    b.kind = BookKind::send;
    b.title = QStringLiteral("Send anything");
    b.amountUsd = amountUsd;
    b.detail = QStringLiteral("open-delivery");
    return withQuote(b, quote);
}
