/*
 * Store operations on bargains keyed by fare key. A proposal creates the record on first use and
 * adds a bid, while allowing and ending swap the record for its allowed or ended form. Each change
 * replaces the map entry and then notifies listeners; a call that changes nothing notifies no one.
 */
#include "model/state.h"

#include "rides/saturating.h"

#include <cmath>

// Returns a copy, so changing it does not change the map.
std::optional<FareAsk> MivoState::askFor(const QString& key) const {
    if (const FareAsk* ask = fareAsks.find(key))
        return *ask;
    return std::nullopt;
}

void MivoState::proposeFare(const QString& key, const QString& side, double appUsd, double usd) {
    if (!std::isfinite(usd) || usd <= 0)
        return;
    // Amounts are kept in whole cents; for example, 0.004 becomes 0.4 cents, rounds to 0 and is
    // dropped by the next check.
    const double amount = double(saturating::round(usd * 100)) / 100;
    // A peer's line may ask a sliver of a cent; it is no bid of $0.00.
    if (amount <= 0)
        return;
    // Any side other than exactly "customer" is recorded as "driver".
    const QString who =
        side == QLatin1String("customer") ? QStringLiteral("customer") : QStringLiteral("driver");
    // The appUsd argument is used only when no record exists; an existing bargain keeps its own
    // app price.
    FareAsk ask = askFor(key).value_or(FareAsk{key, appUsd, {}, std::nullopt, std::nullopt, false});
    fareAsks.set(key, ask.bid(who, amount));
    notifyListeners();
}

void MivoState::allowFare(const QString& key) {
    const FareAsk* ask = fareAsks.find(key);
    // An allow needs an open proposal on a bargain that has not ended.
    if (!ask || !ask->pending || ask->ended)
        return;
    fareAsks.set(key, ask->allow());
    notifyListeners();
}

void MivoState::endFare(const QString& key) {
    // Ending an already ended bargain replaces it again and notifies again.
    const FareAsk* ask = fareAsks.find(key);
    if (!ask)
        return;
    fareAsks.set(key, ask->end());
    notifyListeners();
}
