#pragma once

#include "l10n/app_localizations.h"

#include <QString>
#include <vector>

enum class Way { bus, air };

// An intercity trip an operator runs.
struct Passage {
    QString id;
    Way way = Way::bus;
    QString operatorEn;
    QString operatorKm;
    QString fromCityId;
    QString toCityId;
    double usd = 0;
    int minutes = 0;

    QString operatorFor(LocaleCode lang) const { return pick(lang, operatorKm, operatorEn); }
};

// Every built-in passage followed by its return trip ("_back").
std::vector<Passage> passages();
// In list order; empty when none runs (also from a city to itself).
std::vector<Passage> passagesBetween(const QString& fromCityId, const QString& toCityId);
