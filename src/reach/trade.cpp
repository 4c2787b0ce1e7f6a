/*
 * Prices buying goods from another city. tradeBlock refuses city ids the market does not know.
 * shipQuote prices a delivery between two city centres through priceTrip, and shipBetween is the
 * checked path that runs tradeBlock first. The bulk helpers hold quantities within 1..1 000 000
 * before multiplying.
 */
#include "reach/trade.h"

#include "market/market_config.h"
#include "rides/price_trip.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kMostUnits = 1'000'000;

std::int64_t heldQuantity(std::int64_t quantity) {
    return std::clamp<std::int64_t>(quantity, 1, kMostUnits);
}

} // namespace

// A trip from a city to itself passes, since only the existence of each id is checked.
std::optional<QString> tradeBlock(const QString& fromCityId, const QString& toCityId) {
    const MarketConfig& market = MarketConfig::cambodia();
    if (market.hasCity(fromCityId) && market.hasCity(toCityId))
        return std::nullopt;
    return QStringLiteral("unknown_place");
}

TripQuote shipQuote(const QString& fromCityId, const QString& toCityId) {
    const MarketConfig& market = MarketConfig::cambodia();
    const City& from = market.city(fromCityId);
    const City& to = market.city(toCityId);
    return priceTrip(QStringLiteral("delivery"), from.lat, from.lng, to.lat, to.lng);
}

std::optional<TripQuote> shipBetween(const QString& fromCityId, const QString& toCityId) {
    if (tradeBlock(fromCityId, toCityId))
        return std::nullopt;
    return shipQuote(fromCityId, toCityId);
}

std::int64_t haulCount(std::int64_t quantity) {
    if (quantity < 1)
        return 1;
    // Example: 45 units give (45 + 19) / 20 = 3 hauls, and 40 give 2. Anything above the cap gets
    // 50 000, the count for exactly 1 000 000.
    if (quantity <= kMostUnits)
        return (quantity + 19) / 20;
    return 50'000;
}

double bulkUsd(std::int64_t quantity, double unitUsd) {
    // Real arithmetic throughout, so an absurd unit price cannot overflow.
    const double cents = std::round(unitUsd * 100);
    return double(heldQuantity(quantity)) * cents / 100;
}

double landedUsd(std::int64_t quantity, double haulUsd, double unitUsd) {
    const std::int64_t q = heldQuantity(quantity);
    // The haul count is taken from the already-held quantity, so goods and hauls are priced for
    // the same number of units.
    return bulkUsd(q, unitUsd) + bulkUsd(haulCount(q), haulUsd);
}

QString proofTag(const QString& proof) {
    // Proofs of 12 characters or fewer are shown whole.
    return proof.size() > 12 ? proof.left(12) : proof;
}
