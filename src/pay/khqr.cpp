/*
 * Writes a KHQR payment string as a chain of tag-length-value objects. These are the merchant
 * account, the category, and the currency, country, merchant name and city from the market config,
 * then optional bill, store and purpose fields, a creation and expiry time, and a CRC over
 * everything before it. Free text is stripped to printable ASCII and cut to each field's limit
 * before encoding.
 */
#include "pay/khqr.h"

#include "market/market_config.h"
#include "rides/saturating.h"

namespace {

constexpr qint64 kLifetimeMs = 15 * 60 * 1000;

// Eating places and restaurants (ISO 18245).
const QString kCategory = QStringLiteral("5812");

} // namespace

QString Khqr::generate(const std::optional<QString>& bank, const QString& account,
                       const QString& bill, const QString& city, const QString& purpose,
                       const QString& label, double usd, qint64 createdMs) {
    const MarketConfig& market = MarketConfig::cambodia();

    // Account and optional bank nest inside tag 29, so their own tags and lengths count toward the
    // outer length.
    QString merchant = tlv(QStringLiteral("00"), account);
    if (bank && !bank->isEmpty())
        merchant += tlv(QStringLiteral("02"), *bank);

    QString additional;
    if (!bill.isEmpty())
        additional += tlv(QStringLiteral("01"), _cap(bill, 25));
    const QString store = _cap(_ascii(label), 25);
    if (!store.isEmpty())
        additional += tlv(QStringLiteral("03"), store);
    const QString why = _cap(_ascii(purpose), 25);
    if (!why.isEmpty())
        additional += tlv(QStringLiteral("08"), why);

    QString text =
        tlv(QStringLiteral("00"), QStringLiteral("01")) +
        tlv(QStringLiteral("01"), QStringLiteral("12")) + tlv(QStringLiteral("29"), merchant) +
        tlv(QStringLiteral("52"), kCategory) +
        tlv(QStringLiteral("53"),
            QStringLiteral("%1").arg(market.currencyNumeric, 3, 10, QLatin1Char('0'))) +
        tlv(QStringLiteral("54"), _amount(usd)) + tlv(QStringLiteral("58"), market.country) +
        tlv(QStringLiteral("59"), market.merchantName) + tlv(QStringLiteral("60"), _cap(city, 15));
    if (!additional.isEmpty())
        text += tlv(QStringLiteral("62"), additional);
    // Tag 99 nests the creation time and the time 15 minutes later, both in milliseconds.
    text += tlv(QStringLiteral("99"),
                tlv(QStringLiteral("00"), QString::number(createdMs)) +
                    tlv(QStringLiteral("01"), QString::number(createdMs + kLifetimeMs)));
    // The CRC tag and its length "04" are part of the text the CRC covers, and the four hex digits
    // follow them.
    text += QStringLiteral("6304");
    return text + crc16(text);
}

QString Khqr::tlv(const QString& tag, const QString& value) {
    // Lengths are two digits, so values are cut to 99 characters; tag "59" with value "ABC" gives
    // "5903ABC".
    const QString v = value.left(99);
    return tag + QStringLiteral("%1").arg(v.size(), 2, 10, QLatin1Char('0')) + v;
}

QString Khqr::crc16(const QString& text) {
    quint16 crc = 0xFFFF;
    for (const QChar c : text) {
        // Each character's low byte goes into the top of the register, and eight shifts then apply
        // polynomial 0x1021.
        crc ^= quint16((c.unicode() & 0xFF) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

QString Khqr::_amount(double usd) {
    return QString::number(double(saturating::round(usd * 100)) / 100, 'f', 2);
}

QString Khqr::_ascii(const QString& s) {
    QString kept;
    kept.reserve(s.size());
    for (const QChar c : s)
        if (c.unicode() >= 32 && c.unicode() <= 126)
            kept += c;
    return kept.trimmed();
}

QString Khqr::_cap(const QString& s, qsizetype n) {
    return s.size() > n ? s.left(n) : s;
}
