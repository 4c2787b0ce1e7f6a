#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The KHQR text: the Cambodian profile of the EMV merchant-presented QR code,
// written on the device for the payer's banking app to scan.
class Khqr {
public:
    // A dynamic code that expires 15 minutes after `createdMs` (milliseconds since
    // 1970 UTC), ended by its CRC.
    static QString generate(const std::optional<QString>& bank, const QString& account,
                            const QString& bill, const QString& city, const QString& purpose,
                            const QString& label, double usd,
                            qint64 createdMs = QDateTime::currentMSecsSinceEpoch());

    // One data object: tag, two-digit length, value (cut to 99 characters).
    static QString tlv(const QString& tag, const QString& value);
    // CRC-16/CCITT-FALSE over the low 8 bits of each character; four uppercase
    // hexadecimal digits.
    static QString crc16(const QString& text);

    // The amount rounded to cents, with exactly two decimals.
    static QString _amount(double usd);
    // Printable ASCII only, trimmed; Khmer text becomes empty.
    static QString _ascii(const QString& s);
    static QString _cap(const QString& s, qsizetype n);
};
