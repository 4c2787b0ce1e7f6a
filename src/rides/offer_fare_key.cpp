/*
 * Builds the fare key that ties a bargain to one priced offer, for example "o1:driver:5200:14:0",
 * so a new quote or driver choice gets its own record.
 */
#include "rides/offer_fare_key.h"

QString offerFareKey(const QString& offerKey, bool withDriver,
                     const std::optional<TripQuote>& quote) {
    if (!quote)
        return offerKey;
    const QChar colon(QLatin1Char(':'));
    return offerKey + colon + (withDriver ? QStringLiteral("driver") : QStringLiteral("self")) +
           colon + QString::number(quote->meters) + colon + QString::number(quote->minutes) +
           colon + QString::number(quote->hours);
}
