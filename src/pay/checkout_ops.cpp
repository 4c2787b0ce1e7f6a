/*
 * Implements the checkout's money reads on the shared store: the payment rail, the delivery fare
 * from the cart's kitchen to the user's fix, the sale fee, the tip and the total. An agreed fare
 * ask replaces the automatic fare; it is found by a key built from the kitchen, meters and
 * minutes. The setters notify listeners after they change state.
 */
#include "market/catalog.h"
#include "model/state.h"

#include "pay/money.h"
#include "rides/price_trip.h"
#include "rides/saturating.h"

#include <cmath>

namespace {

QString fareKeyOf(const Kitchen& kitchen, const TripQuote& quote) {
    // For kitchen k1, 2500 meters and 9 minutes the key is "delivery:k1:2500:9", so a changed
    // route gives a different key and an earlier agreement no longer applies.
    return QStringLiteral("delivery:") + kitchen.id + QLatin1Char(':') +
           QString::number(quote.meters) + QLatin1Char(':') + QString::number(quote.minutes);
}

} // namespace

const PaymentRail& MivoState::rail() const {
    return MarketConfig::cambodia().railById(railId);
}

void MivoState::setRail(const QString& id) {
    if (!MarketConfig::cambodia().hasRail(id))
        return;
    railId = id;
    notifyListeners();
}

double MivoState::payable(const QString& fareKey, double automaticUsd) const {
    const FareAsk* ask = fareAsks.find(fareKey);
    // An ask that has no agreed amount still falls back to the automatic fare.
    return ask && ask->agreedUsd ? *ask->agreedUsd : automaticUsd;
}

bool MivoState::hasPayable() const {
    return itemCount() > 0 || booking.has_value();
}

QString MivoState::payableLabel() const {
    if (itemCount() == 0)
        return booking ? booking->title : QStringLiteral("Mivo");
    const auto kitchen = cartKitchen();
    return kitchen ? kitchen->nameEn : QStringLiteral("Mivo");
}

TripQuote MivoState::deliveryQuoteOf(const Kitchen& kitchen) const {
    const TripFix to = fix.value_or(kDefaultFix);
    return priceTrip(QStringLiteral("delivery"), kitchen.lat, kitchen.lng, to.lat, to.lng);
}

QString MivoState::deliveryFareKey(const Kitchen& kitchen) const {
    return fareKeyOf(kitchen, deliveryQuoteOf(kitchen));
}

double MivoState::deliveryUsd() const {
    const auto kitchen = cartKitchen();
    if (!kitchen)
        return 0;
    const TripQuote quote = deliveryQuoteOf(*kitchen);
    return payable(fareKeyOf(*kitchen, quote), double(quote.cents) / 100);
}

double MivoState::feeUsd() const {
    return saleFeeUsd(saleUsd());
}

bool MivoState::acceptsTip() const {
    return itemCount() > 0 || takesTip(booking);
}

bool MivoState::takesTip(const std::optional<Booking>& b) {
    if (!b || b->kind == BookKind::goods)
        return false;
    return !b->detail.contains(QLatin1String("self-drive"));
}

double MivoState::totalUsd() const {
    const std::int64_t tipCents = acceptsTip() ? centsOf(tipUsd) : 0;
    // The sum is taken in whole cents with saturation: a $10.00 sale, $0.50 fee and $1.00 tip give
    // 1150 cents, or $11.50. The tip is left out when the checkout takes none.
    return double(
               saturating::add(saturating::add(centsOf(saleUsd()), centsOf(feeUsd())), tipCents)) /
           100;
}

void MivoState::setTip(double usd) {
    // A NaN or infinite tip, or one that rounds to 0 or below, clears the tip; 1.234 becomes 1.23.
    const std::int64_t cents = std::isfinite(usd) ? centsOf(usd) : 0;
    tipUsd = cents > 0 ? double(cents) / 100 : 0;
    notifyListeners();
}
