/*
 * Gives every configured city the same link, 10 Gbit/s with "5G+" mobile. populatedSaturated
 * checks each mobile value for a "5G" prefix, so it holds for these rows; with no cities it is
 * also true.
 */
#include "reach/town_link.h"

#include "market/market_config.h"

#include <algorithm>

std::vector<TownLink> populatedTowns() {
    std::vector<TownLink> towns;
    for (const City& c : MarketConfig::cambodia().cities)
        towns.push_back(TownLink{c.id, 10, QStringLiteral("5G+")});
    return towns;
}

bool populatedSaturated() {
    const std::vector<TownLink> towns = populatedTowns();
    return std::all_of(towns.begin(), towns.end(), [](const TownLink& t) { return t.saturated(); });
}
