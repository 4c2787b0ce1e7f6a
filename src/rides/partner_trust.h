#pragma once

#include "model/records.h"
#include "rides/trip_location.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class MivoState;

// The store's partner trust and safety operations: the operator's suspended
// partners and the user's own review status, safety reports that suspend a
// partner, complaints, and the text of a shared trip. Each ends by notifying
// the store's listeners when it changed something.
namespace PartnerTrust {

// Takes the operator's suspended partners and, when signed in, the user's own
// review status and the reports about them. Failures change nothing.
QCoro::Task<> refreshTrust(MivoState& store);

// Reports the matched partner for "intoxication", "violence" or "harassment":
// suspends them here and matches another partner. Yields whether the report
// was recorded: a signed-in report the service did not take records nothing.
QCoro::Task<bool> fileSafetyReport(MivoState& store, QString category);

// A complaint kept on this device only; a blank subject is ignored.
void fileConsumerReport(MivoState& store, const QString& subjectId, const QString& note);

// The text of the current trip for "family" or "authorities", with the
// device's position when it gives one within `locationLimitMs`.
QCoro::Task<QString> shareTrip(MivoState& store, QString recipient,
                               int locationLimitMs = kLocationLimitMs);

} // namespace PartnerTrust

// The same profile with `suspended` set, and the review replaced when given.
DriverProfile copyWith(const DriverProfile& profile, bool suspended,
                       const std::optional<QString>& review = std::nullopt,
                       const std::optional<QString>& reviewNote = std::nullopt);
