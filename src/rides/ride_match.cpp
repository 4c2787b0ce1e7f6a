/*
 * Keeps the store's ride partner in step with the current booking. Only a ride booking gets a
 * match; any other booking, or no match, leaves the partner empty.
 */
#include "model/state.h"

#include "rides/cambodia_rules.h"

#include <QSet>

void MivoState::syncRideMatch() {
    std::optional<RidePartner> candidate;
    if (booking && booking->kind == BookKind::ride) {
        // A booking without a vehicle id is matched by its title instead.
        const QString vehicle = booking->vehicleId.isEmpty() ? booking->title : booking->vehicleId;
        QSet<QString> suspended;
        for (const auto& entry : suspendedPartnerIds)
            suspended.insert(entry.first);
        candidate = CambodiaRules::match(driver, suspended, vehicle);
    }
    // When the same driver and plate match again, the current partner is kept untouched even if
    // its other fields differ.
    if (candidate && partner && candidate->subjectId == partner->subjectId &&
        candidate->plate == partner->plate)
        return;
    partner = candidate;
}
