/*
 * Formats the short texts the phone screens show: a shareable card, a call clock, an abbreviated
 * endpoint and a clipped peer name.
 */
#include "phone/phone_text.h"

#include "model/json_read.h"

QString phoneCard(const QString& addr, const QString& endpoint) {
    if (endpoint.isEmpty())
        return QString();
    QString card = QStringLiteral("mivo1 ") + endpoint;
    if (!addr.isEmpty())
        card += QLatin1Char(' ') + addr;
    return card;
}

QString phoneClock(long long seconds) {
    // Negative input shows "00:00", and minutes are never folded into hours: 3725 gives "62:05".
    const long long s = seconds < 0 ? 0 : seconds;
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString phoneShort(const QString& endpoint) {
    // Example: the 12-character "abcdefghijkl" becomes "abcd…ijkl"; an 11-character text comes
    // back whole.
    if (endpoint.size() < 12)
        return endpoint;
    return endpoint.left(4) + QChar(0x2026) + endpoint.right(4);
}

QString clipPhoneName(const QString& name) {
    return jread::clipLine(name, 24);
}
