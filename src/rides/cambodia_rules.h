#pragma once

#include "model/records.h"
#include "rides/ride_partner.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

// Who may carry passengers and sell, which partner a ride gets, and the text of
// a shared trip. Vehicle kinds are typed freely by users, so every rule first
// normalises the kind.
class CambodiaRules {
public:
    // Lower case, with every run of blanks, underscores and hyphens removed.
    static QString normKind(const QString& kind);

    static bool isBicycle(const QString& kind);
    static bool isMotorcycle(const QString& kind);
    static bool isTricycle(const QString& kind);
    static bool isMotorcycleWithTrailer(const QString& kind);

    static bool needsMotorFile(const QString& kind);
    static bool needsInspection(const QString& kind);
    static bool needsDomesticCert(const QString& kind);

    // A document reference with more than three characters once trimmed.
    static bool refOk(const QString& reference);
    static bool documentsReady(const DriverProfile& profile);

    // The user's own ready profile when it drives this kind, else the first
    // built-in partner of the kind, else the first one not suspended.
    static std::optional<RidePartner> match(const std::optional<DriverProfile>& profile,
                                            const QSet<QString>& suspended, const QString& kind);

    // None when acceptable, else "seller_kyc".
    static std::optional<QString> checkSeller(const QString& id, const QString& name,
                                              const QString& phone);
    // None when the text carries Khmer, else "item_khmer".
    static std::optional<QString> checkItemText(const QString& text);
    static bool containsKhmer(const QString& text);
    // The listing kind of a vehicle for sale, or none when it cannot be sold.
    static std::optional<QString> saleKind(const QString& kind);

    static QString shareText(const QDateTime& time, const QString& forWhom, const QString& city,
                             std::optional<double> lat, std::optional<double> lng,
                             const std::optional<RidePartner>& partner);
};
