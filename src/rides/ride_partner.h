#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// A driver as a rider sees them.
struct RidePartner {
    QString subjectId;
    QString nameKm;
    QString nameEn;
    QString plate;
    QString staffId;
    QString vehicleKind;
    std::optional<QByteArray> photo;

    QString nameFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? nameKm : nameEn;
    }
    bool operator==(const RidePartner&) const = default;

    // The operator's own partners, in matching order.
    static const std::vector<RidePartner>& builtIn();
};

// The portrait shown for a partner without a photo: one half-transparent red
// pixel, as PNG bytes.
const QByteArray& kPartnerPortrait();
