#pragma once

#include "market/market_config.h"

#include <QString>

// The regular vehicle a typed vehicle kind names: the first whose id or
// lower-case English name is the kind in lower case, else the one the sale
// rules read the kind as ("Tuk-tuk", "moto", "Motorbike"); null for any other
// kind ("boat").
const VehicleOffer* regularVehicleFor(const QString& kind);
