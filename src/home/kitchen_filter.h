#pragma once

#include "market/kitchen.h"

#include <QString>
#include <vector>

class MivoState;

// What a desk search looks in: both names of the kitchen and of every dish,
// lowercased.
QString kitchenSearchText(const Kitchen& kitchen);
// The kitchens within the store's radius whose search text holds `query`
// (already trimmed and lowercased; empty keeps all), in catalog order.
std::vector<Kitchen> deskKitchens(const MivoState& state, const std::vector<Kitchen>& kitchens,
                                  const QString& query);
