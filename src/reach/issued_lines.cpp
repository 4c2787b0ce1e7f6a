#include "reach/issued_lines.h"

#include "reach/trade.h"

#include <algorithm>

// Issues a numbered block of SIM lines and prices it through bulkUsd. Example: count 250 and code
// "ab" run from MIVO-AB-000001 to MIVO-AB-000250; 1 000 000 prints seven digits.
IssuedLines issueLines(std::int64_t count, const QString& operatorCode, double usdPerLine) {
    const std::int64_t n = std::clamp<std::int64_t>(count, 1, 1'000'000);
    const QString prefix = QStringLiteral("MIVO-") + operatorCode.toUpper() + QLatin1Char('-');
    return IssuedLines{n, prefix + QStringLiteral("000001"),
                       prefix + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')),
                       bulkUsd(n, usdPerLine)};
}
