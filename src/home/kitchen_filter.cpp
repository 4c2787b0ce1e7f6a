/*
 * Filters the kitchen catalog for the desk by the state's coverage area and by a text query
 * matched against kitchen and dish names.
 */
#include "home/kitchen_filter.h"

#include "model/state.h"

#include <QStringList>

QString kitchenSearchText(const Kitchen& kitchen) {
    QStringList dishes;
    for (const Dish& d : kitchen.dishes)
        dishes << d.nameKm + QLatin1Char(' ') + d.nameEn;
    // Everything is joined with spaces and lowercased once, so a query that contains a space can
    // match across two adjacent names.
    return (kitchen.nameKm + QLatin1Char(' ') + kitchen.nameEn + QLatin1Char(' ') +
            dishes.join(QLatin1Char(' ')))
        .toLower();
}

std::vector<Kitchen> deskKitchens(const MivoState& state, const std::vector<Kitchen>& kitchens,
                                  const QString& query) {
    std::vector<Kitchen> out;
    for (const Kitchen& k : kitchens) {
        // Coverage is checked first, so search text is built only for kitchens within range.
        if (!state.covers(k.lat, k.lng))
            continue;
        if (!query.isEmpty() && !kitchenSearchText(k).contains(query))
            continue;
        out.push_back(k);
    }
    return out;
}
