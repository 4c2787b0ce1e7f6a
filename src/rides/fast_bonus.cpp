/*
 * Works out a booking's fast-arrival bonus with the rate card the booking was priced under, or
 * with the active card when that id is unknown. The bonus is capped against the booking's fare in
 * cents.
 */
#include "rides/fast_bonus.h"

#include "pay/booking_quote.h"
#include "pay/money.h"
#include "rides/rate_card.h"

std::int64_t fastBonusCents(const std::optional<Booking>& booking) {
    if (!booking || booking->meters <= 0 || booking->minutes <= 0)
        return 0;
    const auto kind = _quoteKind(*booking);
    if (!kind)
        return 0;
    // A card adopted earlier stays known by id, so older bookings keep their own rates.
    const RateCard card = RateCard::known(booking->card).value_or(RateCard::active());
    return card.companyFastTipCents(booking->minutes, centsOf(booking->amountUsd), *kind,
                                    booking->meters, booking->vehicleId);
}
