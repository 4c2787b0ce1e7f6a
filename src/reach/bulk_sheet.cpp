#include "reach/bulk_sheet.h"

#include "l10n/typed_digits.h"
#include "rides/cambodia_rules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

std::optional<BulkRow> _oneBulk(const QString& line) {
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

BulkSheet readBulk(const QString& text) {
    BulkSheet sheet;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const auto row = _oneBulk(line);
        if (!row)
            return BulkSheet{{}, QStringLiteral("item_invalid")};
        if (!CambodiaRules::containsKhmer(row->name))
            return BulkSheet{{}, QStringLiteral("item_khmer")};
        sheet.rows.push_back(*row);
    }
    if (sheet.rows.empty())
        return BulkSheet{{}, QStringLiteral("item_invalid")};
    return sheet;
}
