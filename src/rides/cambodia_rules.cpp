/*
 * Applies the vehicle, document and seller rules for rides and sales. Each kind test normalises
 * the typed kind and compares it with fixed names, so "Tuk-Tuk" and "tuk tuk" both become
 * "tuktuk". The needs tests build on the kind tests, documentsReady builds on the needs tests, and
 * match builds on documentsReady.
 */
#include "rides/cambodia_rules.h"

#include "l10n/typed_number.h"
#include "model/iso_time.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isOneOf(const QString& kind, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (kind == QLatin1String(name))
            return true;
    return false;
}

// Fills the partner in field order from the profile, using the staff id and the legal name twice
// each; an empty plate becomes a dash.
RidePartner partnerFromProfile(const DriverProfile& p) {
    return RidePartner{
        p.staffId, p.legalName,   p.legalName, p.plate.isEmpty() ? QStringLiteral("—") : p.plate,
        p.staffId, p.vehicleKind, p.selfie};
}

} // namespace

QString CambodiaRules::normKind(const QString& kind) {
    // Built once; the Unicode option makes \s match non-ASCII blanks too.
    static const QRegularExpression gaps(QStringLiteral("[\\s_-]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return kind.toLower().remove(gaps);
}

bool CambodiaRules::isBicycle(const QString& kind) {
    return isOneOf(normKind(kind), {"bicycle", "bike", "cycle"});
}

bool CambodiaRules::isMotorcycle(const QString& kind) {
    return isOneOf(normKind(kind), {"motorcycle", "motorbike", "moto"});
}

bool CambodiaRules::isTricycle(const QString& kind) {
    return isOneOf(normKind(kind), {"tuktuk", "tuk", "remorque", "tricycle"});
}

bool CambodiaRules::isMotorcycleWithTrailer(const QString& kind) {
    const QString k = normKind(kind);
    // These are substring tests, so "Motorcycle with trailer" passes as "motorcyclewithtrailer".
    return (k.contains(QLatin1String("motorcycle")) && k.contains(QLatin1String("trailer"))) ||
           k == QLatin1String("motortrailer");
}

bool CambodiaRules::needsMotorFile(const QString& kind) {
    return !isBicycle(kind);
}

// Tricycles and every unlisted kind, such as a car, still need inspection.
bool CambodiaRules::needsInspection(const QString& kind) {
    return !isBicycle(kind) && !isMotorcycle(kind) && !isMotorcycleWithTrailer(kind);
}

// Only kinds outside all four groups need the domestic certificate.
bool CambodiaRules::needsDomesticCert(const QString& kind) {
    return !isBicycle(kind) && !isMotorcycle(kind) && !isTricycle(kind) &&
           !isMotorcycleWithTrailer(kind);
}

bool CambodiaRules::refOk(const QString& reference) {
    // Four characters pass, so "AB12" is accepted while " ABC " is not.
    return reference.trimmed().size() > 3;
}

// The checks run in order: the partner and training flags, then the review, then bicycles pass
// with no papers, then the shared references and photos, then the kind's extra papers.
bool CambodiaRules::documentsReady(const DriverProfile& p) {
    if (!p.independentPartner || !p.trained)
        return false;
    // Any other review value, an empty one included, lets the checks go on.
    if (p.review == QLatin1String("pending") || p.review == QLatin1String("rejected"))
        return false;
    if (!needsMotorFile(p.vehicleKind))
        return true;
    if (!refOk(p.licenceNumber) || !refOk(p.plate) || !refOk(p.registration) ||
        !refOk(p.insurance) || !p.logoOnVehicle || !p.licencePhoto || !p.registrationPhoto ||
        !p.insurancePhoto)
        return false;
    if (needsInspection(p.vehicleKind) && !refOk(p.inspection))
        return false;
    if (needsDomesticCert(p.vehicleKind) && !refOk(p.domesticCert))
        return false;
    return true;
}

std::optional<RidePartner> CambodiaRules::match(const std::optional<DriverProfile>& profile,
                                                const QSet<QString>& suspended,
                                                const QString& kind) {
    const QString k = normKind(kind);
    // The user's profile wins only when it is not suspended by its flag or by the set, its papers
    // are ready, and its normalised kind matches.
    if (profile && !profile->suspended && !suspended.contains(profile->staffId) &&
        documentsReady(*profile) && normKind(profile->vehicleKind) == k)
        return partnerFromProfile(*profile);
    const RidePartner* firstFree = nullptr;
    // Suspended built-ins are skipped; the first of the wanted kind returns at once, and otherwise
    // the first unsuspended one is remembered.
    for (const RidePartner& p : RidePartner::builtIn()) {
        if (suspended.contains(p.subjectId))
            continue;
        if (normKind(p.vehicleKind) == k)
            return p;
        if (!firstFree)
            firstFree = &p;
    }
    // This fallback may drive a different kind than the one asked for; none comes back only when
    // every built-in is suspended.
    if (firstFree)
        return *firstFree;
    return std::nullopt;
}

std::optional<QString> CambodiaRules::checkSeller(const QString& id, const QString& name,
                                                  const QString& phone) {
    // Accepted only with a non-blank name, a phone with a digitCount of at least eight, and an id
    // with at least six.
    if (!name.trimmed().isEmpty() && digitCount(phone) >= 8 && digitCount(id) >= 6)
        return std::nullopt;
    return QStringLiteral("seller_kyc");
}

bool CambodiaRules::containsKhmer(const QString& text) {
    // Any single character in U+1780 to U+17FF, the Khmer block, is enough.
    for (const QChar c : text)
        if (c.unicode() >= 0x1780 && c.unicode() <= 0x17FF)
            return true;
    return false;
}

std::optional<QString> CambodiaRules::checkItemText(const QString& text) {
    if (containsKhmer(text))
        return std::nullopt;
    return QStringLiteral("item_khmer");
}

std::optional<QString> CambodiaRules::saleKind(const QString& kind) {
    // Motorcycles are tested through isMotorcycle; bicycles, tricycles and unknown kinds yield
    // none.
    if (isMotorcycle(kind))
        return QStringLiteral("motorcycle");
    const QString k = normKind(kind);
    if (isOneOf(k, {"car", "auto", "automobile"}))
        return QStringLiteral("car");
    if (isOneOf(k, {"tuktuk", "tuk"}))
        return QStringLiteral("tuktuk");
    if (k == QLatin1String("remorque"))
        return QStringLiteral("remorque");
    return std::nullopt;
}

QString CambodiaRules::shareText(const QDateTime& time, const QString& forWhom, const QString& city,
                                 std::optional<double> lat, std::optional<double> lng,
                                 const std::optional<RidePartner>& partner) {
    const QString none = QStringLiteral("-");
    // Both coordinates are needed, each at five decimals, else the line reads unavailable; a
    // missing partner fills its four lines with "-".
    const QString location = lat && lng ? QString::number(*lat, 'f', 5) + QStringLiteral(", ") +
                                              QString::number(*lng, 'f', 5)
                                        : QStringLiteral("unavailable");
    const QStringList lines = {
        QStringLiteral("Mivo live trip ") + (partner ? partner->subjectId : none),
        QStringLiteral("Driver: ") + (partner ? partner->nameEn : none),
        QStringLiteral("Plate: ") + (partner ? partner->plate : none),
        QStringLiteral("Staff ID: ") + (partner ? partner->staffId : none),
        QStringLiteral("City: ") + city,
        QStringLiteral("Time: ") + isoUtc(time),
        QStringLiteral("Location: ") + location,
        QStringLiteral("For: ") + forWhom,
    };
    return lines.join(QLatin1Char('\n'));
}
