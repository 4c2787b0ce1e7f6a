/*
 * Reads and writes the one-line bargaining messages sent in chat: a kind, a dollar amount and a
 * role.
 */
#include "rides/price_line.h"

#include <QStringList>
#include <cmath>

std::optional<PriceLine> PriceLine::parse(const QString& text) {
    // Only the ends are trimmed, so a double space inside leaves an empty part, makes the count
    // differ from 3, and rejects the line.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '));
    if (parts.size() != 3)
        return std::nullopt;
    const QString& kind = parts[0];
    const bool end = kind == QLatin1String("end");
    if (kind != QLatin1String("ask") && kind != QLatin1String("allow") && !end)
        return std::nullopt;
    bool ok = false;
    const double usd = parts[1].toDouble(&ok);
    // "end 0 driver" is accepted and "ask 0 driver" is rejected; "nan" and "inf" fail the finite
    // check.
    if (!ok || !std::isfinite(usd) || usd < 0 || (!end && usd <= 0))
        return std::nullopt;
    const QString& role = parts[2];
    if (role != QLatin1String("driver") && role != QLatin1String("customer"))
        return std::nullopt;
    return PriceLine{kind, usd, role};
}

QString PriceLine::encode() const {
    // Always two decimals, so 2.5 is written "2.50".
    return kind + QLatin1Char(' ') + QString::number(usd, 'f', 2) + QLatin1Char(' ') +
           (role == QLatin1String("driver") ? QStringLiteral("driver")
                                            : QStringLiteral("customer"));
}
