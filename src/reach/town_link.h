#pragma once

#include <QString>
#include <vector>

// The fixed link of a populated centre.
struct TownLink {
    QString cityId;
    int gbps = 0;
    QString mobile;

    bool saturated() const { return mobile.startsWith(QLatin1String("5G")); }
};

// One link per city, in city order.
std::vector<TownLink> populatedTowns();
bool populatedSaturated();
