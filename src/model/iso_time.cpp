#include "model/iso_time.h"

#include <QRegularExpression>

QString isoUtc(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime utcNow() {
    return QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> parseIso(const QString& text) {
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
    const QDate date(num(1), num(2), num(3));
    if (!date.isValid())
        return std::nullopt;
    int ms = 0;
    if (!m.captured(7).isEmpty())
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const int hour = num(4), minute = num(5), second = num(6);
    if (hour > 24 || minute > 59 || second > 59)
        return std::nullopt;
    const bool zoned = !m.captured(8).isEmpty();
    QDateTime dt(date, QTime(0, 0), zoned ? Qt::UTC : Qt::LocalTime);
    dt = dt.addMSecs(((qint64(hour) * 60 + minute) * 60 + second) * 1000 + ms);
    if (!dt.isValid())
        return std::nullopt;
    if (!m.captured(9).isEmpty()) {
        const int offset = num(10) * 60 + num(11);
        dt = dt.addSecs((m.captured(9) == QLatin1String("-") ? 1 : -1) * qint64(offset) * 60);
    }
    return dt;
}
