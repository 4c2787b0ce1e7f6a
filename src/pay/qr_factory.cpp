/*
 * Turns a checkout into payment text chosen by the rail's kind, or throws a QrException whose code
 * the pay screen reads back to pick its message.
 */
#include "pay/qr_factory.h"

#include "market/market_config.h"
#include "pay/khqr.h"

#include <cmath>

PayPayload QrFactory::build(const QString& city, const QString& note, const QString& orderId,
                            const PaymentRail& rail, const QString& label, double usd,
                            qint64 createdMs) {
    // A non-finite amount has no cents to write.
    if (!std::isfinite(usd) || usd <= 0)
        throw QrException(QStringLiteral("invalid_amount"));
    const QString country = MarketConfig::cambodia().country;
    // Two decimals keep the cents, so 12.5 becomes "|USD12.50", written straight after the order
    // id.
    const QString amount = QStringLiteral("|USD") + QString::number(usd, 'f', 2);
    switch (rail.kind) {
    case RailKind::stripe:
        throw QrException(QStringLiteral("stripe_unconfigured"));
    case RailKind::khqr:
        // A KHQR rail with a missing or empty merchant account throws "failed".
        if (!rail.merchantAccount || rail.merchantAccount->isEmpty())
            throw QrException(QStringLiteral("failed"));
        return PayPayload{Khqr::generate(rail.bankName, *rail.merchantAccount, orderId, city, note,
                                         label, usd, createdMs)};
    case RailKind::generic:
        return PayPayload{QStringLiteral("MIVO|") + country + QLatin1Char('|') + orderId + amount +
                          QLatin1Char('|') + note};
    case RailKind::cash:
        return PayPayload{QStringLiteral("CASH|") + country + QLatin1Char('|') + orderId + amount};
    }
    // Reached only when the kind holds a value outside the four enumerators.
    throw QrException(QStringLiteral("failed"));
}
