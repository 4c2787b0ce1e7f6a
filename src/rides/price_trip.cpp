/*
 * Prices a trip between two positions with the active rate card, and stamps the quote with the
 * card id and the fare proof over its terms.
 */
#include "rides/price_trip.h"

#include "rides/fare_proof.h"
#include "rides/geo.h"
#include "rides/rate_card.h"

TripQuote priceTrip(const QString& kind, double lat1, double lng1, double lat2, double lng2,
                    const PriceOptions& o) {
    const RateCard card = RateCard::active();
    // pricedLeg uses the service's route only when it is plausible; otherwise it estimates the
    // road from the straight distance.
    const Leg leg = card.pricedLeg(o.routeMeters, o.traffic, kmBetween(lat1, lng1, lat2, lng2));
    const std::int64_t cents = card.fareCents(o.hours, kind, leg.meters, leg.minutes, o.vehicle);
    // The proof covers exactly the values put into the quote, so anyone rebuilding fareBody from
    // the quote gets the same digest.
    const QString proof =
        fareProof(fareBody(card.id, cents, o.hours, kind, leg.meters, leg.minutes, o.vehicle));
    return TripQuote{kind,  o.vehicle, leg.meters, leg.minutes, o.hours,
                     cents, proof,     card.id,    leg.routed};
}
