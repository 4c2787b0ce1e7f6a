/*
 * Builds the fixed-format fare text and its SHA-256 hex digest that a quote carries as its proof.
 * Every device must build the text byte for byte alike, so the line order, the labels and the
 * trailing line feed are fixed.
 */
#include "rides/fare_proof.h"

#include <sodium.h>

QString fareBody(const QString& cardId, std::int64_t fare, std::int64_t hours, const QString& kind,
                 std::int64_t meters, std::int64_t minutes, const QString& vehicle) {
    const QChar lf(QLatin1Char('\n'));
    // The line order differs from the parameter order: card, kind, vehicle, meters, minutes,
    // hours, fare. Changing the order, a label or the first line changes every proof.
    return QStringLiteral("mivo-fare/2") + lf + QStringLiteral("card=") + cardId + lf +
           QStringLiteral("kind=") + kind + lf + QStringLiteral("vehicle=") + vehicle + lf +
           QStringLiteral("meters=") + QString::number(meters) + lf + QStringLiteral("minutes=") +
           QString::number(minutes) + lf + QStringLiteral("hours=") + QString::number(hours) + lf +
           QStringLiteral("fare=") + QString::number(fare) + lf;
}

QString fareProof(const QString& text) {
    // Hashing the UTF-8 bytes makes non-Latin card ids or vehicle names give the same digest on
    // every device.
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    // The 32-byte digest becomes 64 lowercase hex characters.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}
