/*
 * Part of the app state: gives a shop's opening hours and the reply time to expect from it.
 */
#include "market/catalog.h"
#include "model/state.h"
#include "rides/reply_time.h"

// A business matches by its local id or by a non-empty serviceId. An unknown id gets 8 to 21, the
// same as MarketShop's defaults.
std::pair<std::int64_t, std::int64_t> MivoState::hoursFor(const QString& id) const {
    // A published business's room is its market id.
    for (const BusinessListing& b : businesses)
        if (b.id == id || (!b.serviceId.isEmpty() && b.serviceId == id))
            return {b.openHour, b.closeHour};
    return {8, 21};
}

// Measured reply samples come first. When averageSeconds gives none, for example for an id with no
// samples, the kitchen catalog's figure is used, and otherwise none.
std::optional<std::int64_t> MivoState::replySecondsFor(const QString& id) const {
    const std::vector<int>* samples = replySamples.find(id);
    if (const auto mean = averageSeconds(samples ? *samples : std::vector<int>{}))
        return mean;
    if (const Kitchen* kitchen = Catalog::kitchen(id))
        return kitchen->replySeconds;
    return std::nullopt;
}
