/*
 * Chooses the fare caption by whether the bargain has an agreed amount, in the km locale's wording
 * or in English.
 */
#include "rides/fare_label.h"

QString fareLabel(const AppLocalizations& l10n, const std::optional<FareAsk>& ask) {
    const bool agreed = ask && ask->agreedUsd;
    if (l10n.code() == LocaleCode::km)
        return agreed ? QStringLiteral("តម្លៃព្រមព្រៀង") : QStringLiteral("តម្លៃកម្មវិធី");
    return agreed ? QStringLiteral("Agreed price") : QStringLiteral("App price");
}
