/*
 * One way to pay: its id, Khmer and English labels, the kind of payload it builds, and optional
 * bank details.
 */
#pragma once

#include <QString>
#include <optional>

// The order decides the payload a rail builds.
enum class RailKind { stripe, khqr, generic, cash };

struct PaymentRail {
    QString id;
    QString labelKm;
    QString labelEn;
    RailKind kind = RailKind::cash;
    std::optional<QString> merchantAccount;
    std::optional<QString> bankName;

    // Any language code other than "km" gets the English label.
    QString labelFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? labelKm : labelEn;
    }
};
