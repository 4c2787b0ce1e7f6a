/*
 * Rebuilds a booking's automatic price from the terms stored on it. The booking's kind picks the
 * rate-card category, the named card works out the fare again, and the resulting quote must check
 * out against the booking's proof before its dollars are used.
 */
#include "pay/booking_quote.h"

#include "rides/rate_card.h"

std::optional<QString> _quoteKind(const Booking& b) {
    switch (b.kind) {
    case BookKind::ride:
        return QStringLiteral("ride");
    case BookKind::rent:
        // A rent whose detail begins with "sale" has no automatic price; a rent whose detail holds
        // "self-drive" anywhere uses the self-drive rate.
        if (b.detail.startsWith(QLatin1String("sale")))
            return std::nullopt;
        if (b.detail.contains(QLatin1String("self-drive")))
            return QStringLiteral("rent-self");
        return QStringLiteral("rent");
    case BookKind::send:
        return QStringLiteral("delivery");
    case BookKind::goods:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TripQuote> _bookingQuote(const Booking& b) {
    const auto kind = _quoteKind(b);
    if (b.proof.isEmpty() || b.meters <= 0 || !kind)
        return std::nullopt;
    const auto card = RateCard::known(b.card);
    if (!card)
        return std::nullopt;
    // Delivery fares are priced without a vehicle, so the booking's vehicle id is dropped for
    // them.
    const QString vehicle = *kind == QLatin1String("delivery") ? QString() : b.vehicleId;
    const std::int64_t cents = card->fareCents(b.hours, *kind, b.meters, b.minutes, vehicle);
    TripQuote quote{*kind, vehicle, b.meters, b.minutes, b.hours, cents, b.proof, b.card, false};
    if (!quote.checksOut())
        return std::nullopt;
    return quote;
}

std::optional<double> _automaticUsd(const Booking& b) {
    const auto quote = _bookingQuote(b);
    if (!quote)
        return std::nullopt;
    return double(quote->cents) / 100;
}
