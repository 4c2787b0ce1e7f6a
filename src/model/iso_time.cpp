/*
 * Writes and reads ISO-8601 times. parseIso first tries the exact shape isoUtc writes, checked
 * character by character, and only then the general regular expression. Both yield IsoParts, which
 * parseIso checks, builds as UTC or local time, and shifts by any written offset.
 */
#include "model/iso_time.h"

#include <QRegularExpression>

namespace {

// The numbers of an ISO-8601 date-time as written; a missing part reads as 0.
struct IsoParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    bool zoned = false;
    // Minutes east of UTC when an offset is written.
    int offsetMinutes = 0;
};

// The form isoUtc writes ("2026-01-05T02:03:07.045Z"), which is what every
// stored record and chain line holds, read without the general pattern.
std::optional<IsoParts> writtenForm(const QString& text) {
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    // The length must equal the 24-character shape, or the fixed positions below would not line
    // up.
    if (text.size() != qsizetype(sizeof shape - 1))
        return std::nullopt;
    // The shape has 4+2+2+2+2+2+3 = 17 digit places, so n never passes the array's end.
    int digits[17];
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (shape[i] != 'd') {
            if (c != char16_t(shape[i]))
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            digits[n++] = c - u'0';
        } else {
            return std::nullopt;
        }
    }
    // Builds the decimal value of `count` digits starting at `from`; num(14, 3) gives the
    // milliseconds.
    const auto num = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + digits[i];
        return v;
    };
    IsoParts p;
    p.year = num(0, 4);
    p.month = num(4, 2);
    p.day = num(6, 2);
    p.hour = num(8, 2);
    p.minute = num(10, 2);
    p.second = num(12, 2);
    p.ms = num(14, 3);
    p.zoned = true;
    return p;
}

std::optional<IsoParts> anyForm(const QString& text) {
    // Anchored at the very end: "$" alone would also accept a trailing line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?)")));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto num = [&](int group) {
        return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt();
    };
    IsoParts p;
    p.year = num(1);
    p.month = num(2);
    p.day = num(3);
    p.hour = num(4);
    p.minute = num(5);
    p.second = num(6);
    if (!m.captured(7).isEmpty())
        p.ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    p.zoned = !m.captured(8).isEmpty();
    if (!m.captured(9).isEmpty())
        p.offsetMinutes = (m.captured(9) == QLatin1String("-") ? -1 : 1) * (num(10) * 60 + num(11));
    return p;
}

} // namespace

QString isoUtc(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime utcNow() {
    return QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> parseIso(const QString& text) {
    auto parts = writtenForm(text);
    if (!parts)
        parts = anyForm(text);
    if (!parts)
        return std::nullopt;
    const IsoParts& p = *parts;
    // An impossible date such as February 30 fails here.
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid())
        return std::nullopt;
    // Hour 24 is let through: added as milliseconds below, "2026-01-05T24:00" becomes 00:00 on
    // January 6.
    if (p.hour > 24 || p.minute > 59 || p.second > 59)
        return std::nullopt;
    QDateTime dt(date, QTime(0, 0), p.zoned ? Qt::UTC : Qt::LocalTime);
    // The time is added to midnight as milliseconds rather than built as a QTime, so hour 24 rolls
    // into the next day.
    dt = dt.addMSecs(((qint64(p.hour) * 60 + p.minute) * 60 + p.second) * 1000 + p.ms);
    if (!dt.isValid())
        return std::nullopt;
    // Subtracting the offset turns the written time into UTC: "10:00+07:00" becomes 03:00 UTC.
    if (p.offsetMinutes != 0)
        dt = dt.addSecs(-qint64(p.offsetMinutes) * 60);
    return dt;
}
