/*
 * Maps a typed vehicle kind to one of the Cambodian market config's regular vehicle offers: first
 * by id or lower-cased English name, then by the kind CambodiaRules::saleKind reads it as.
 */
#include "market/vehicle_kind.h"

#include "rides/cambodia_rules.h"

const VehicleOffer* regularVehicleFor(const QString& kind) {
    const QString k = kind.toLower();
    const std::vector<VehicleOffer>& offers = MarketConfig::cambodia().vehicles;
    for (const VehicleOffer& offer : offers)
        if (offer.id == k || offer.nameEn.toLower() == k)
            return &offer;
    if (const std::optional<QString> sale = CambodiaRules::saleKind(kind))
        for (const VehicleOffer& offer : offers)
            if (offer.id == *sale)
                return &offer;
    return nullptr;
}
