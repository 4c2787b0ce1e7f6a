/*
 * Parses pasted items, one per line as a name and a price split at the last bar or comma. A name
 * must contain Khmer, and the first bad line ends parsing with an error key.
 */
#include "reach/bulk_sheet.h"

#include "l10n/typed_digits.h"
#include "rides/cambodia_rules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

std::optional<BulkRow> _oneBulk(const QString& line) {
    // Splitting at the last separator lets a name contain bars or commas. A separator at the very
    // start or end leaves no name or no price, and the line is refused.
    const qsizetype at =
        std::max(line.lastIndexOf(QLatin1Char('|')), line.lastIndexOf(QLatin1Char(',')));
    if (at <= 0 || at == line.size() - 1)
        return std::nullopt;
    const QString name = line.left(at).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const std::optional<double> usd = typedAmount(line.mid(at + 1));
    // A price that is not a finite number passes here; adding the items refuses it.
    if (!usd || (std::isfinite(*usd) && *usd <= 0))
        return std::nullopt;
    return BulkRow{name, *usd};
}

// Flags a line whose last comma looks like a decimal comma: a digit before it, one or two digits
// after it, and another separator earlier in the line. For example, "rice,2,50" would otherwise be
// read as the name "rice,2" with price 50.
bool _decimalComma(const QString& line) {
    const qsizetype comma = line.lastIndexOf(QLatin1Char(','));
    if (comma <= 0 || line.lastIndexOf(QLatin1Char('|')) > comma)
        return false;
    const qsizetype fraction = line.size() - comma - 1;
    if (fraction < 1 || fraction > 2 || !line[comma - 1].isDigit())
        return false;
    for (qsizetype i = comma + 1; i < line.size(); ++i)
        if (!line[i].isDigit())
            return false;
    const QString before = line.left(comma);
    return before.contains(QLatin1Char(',')) || before.contains(QLatin1Char('|'));
}

BulkSheet readBulk(const QString& text) {
    BulkSheet sheet;
    int number = 0;
    // number counts blank lines as well, so the line reported for item_comma matches the pasted
    // text.
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++number;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (_decimalComma(line))
            return BulkSheet{{}, QStringLiteral("item_comma"), number};
        const auto row = _oneBulk(line);
        if (!row)
            return BulkSheet{{}, QStringLiteral("item_invalid")};
        if (!CambodiaRules::containsKhmer(row->name))
            return BulkSheet{{}, QStringLiteral("item_khmer")};
        sheet.rows.push_back(*row);
    }
    // Text with no non-blank lines is also refused as item_invalid.
    if (sheet.rows.empty())
        return BulkSheet{{}, QStringLiteral("item_invalid")};
    return sheet;
}
