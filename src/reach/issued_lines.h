#pragma once

#include <QString>
#include <cstdint>

// A block of SIM line numbers and its price.
struct IssuedLines {
    std::int64_t count = 0;
    QString first;
    QString last;
    double usd = 0;
};

// The count is held within 1 … 1 000 000; numbers run MIVO-<CODE>-000001 on.
IssuedLines issueLines(std::int64_t count, const QString& operatorCode, double usdPerLine);
