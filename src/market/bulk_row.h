#pragma once

#include <QString>

// One line of a bulk item sheet: a name and its unit price in dollars.
struct BulkRow {
    QString name;
    double usd = 0;
};
