/*
 * Reads amounts and prices typed with Western or Khmer digits. typedPrice strips a leading dollar
 * sign and checks and removes thousands separators, then leaves the reading to typedAmount.
 */
#include "l10n/typed_digits.h"

#include <QStringList>

QString westernDigits(QString text) {
    for (QChar& c : text)
        if (c.unicode() >= 0x17E0 && c.unicode() <= 0x17E9)
            c = QChar(u'0' + (c.unicode() - 0x17E0));
    return text;
}

std::optional<double> typedAmount(const QString& text) {
    bool ok = false;
    const double value = westernDigits(text.trimmed()).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> typedPrice(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    if (whole.contains(QLatin1Char(','))) {
        // Groups of three after the first group of one to three digits.
        const QStringList groups = whole.split(QLatin1Char(','));
        // Example: "12,000" splits into "12" and "000" and becomes "12000"; "1,20" and ",500" give
        // none.
        if (groups.front().isEmpty() || groups.front().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return std::nullopt;
        t = groups.join(QString()) + (point < 0 ? QString() : t.mid(point));
    }
    if (t.isEmpty() || t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-'))
        return std::nullopt;
    return typedAmount(t);
}
