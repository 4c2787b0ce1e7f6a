#pragma once

#include "market/kitchen.h"

#include <vector>

// Where the desk's load of the kitchen catalog stands.
struct CatalogLoad {
    enum class Phase { loading, failed, loaded };
    Phase phase = Phase::loading;
    std::vector<Kitchen> kitchens;
};
