#pragma once

#include <QString>
#include <vector>

// A regulator's clearance the charter screen shows.
struct Clearance {
    QString id;
    QString ministryEn;
    QString ministryKm;
    QString textEn;
    QString textKm;
    bool cleared = false;
};

// In display order.
std::vector<Clearance> clearances();
bool charterCleared();
