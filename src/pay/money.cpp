/*
 * Converts dollar amounts to cents and to display text, and works out the sale fee.
 */
#include "pay/money.h"

#include "market/market_config.h"
#include "rides/saturating.h"

std::int64_t centsOf(double usd) {
    return saturating::round(usd * 100);
}

QString moneyUsd(double usd) {
    return QLatin1Char('$') + QString::number(usd, 'f', 2);
}

QString moneyKhr(double usd) {
    const MarketConfig& market = MarketConfig::cambodia();
    return market.rielSign + QString::number(saturating::round(usd * market.khrPerUsd));
}

double saleFeeUsd(double usd) {
    if (!(usd > 0))
        return 0;
    const std::int64_t cents = centsOf(usd);
    // The fee is 5 % of the whole cents: $10.00 is 1000 cents, giving a 50-cent fee, or $0.50.
    return double(saturating::round(double(cents) * 5 / 100)) / 100;
}
