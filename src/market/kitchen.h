/*
 * Plain value types for the catalog: a Dish with Khmer and English texts and a dollar price, and a
 * Kitchen holding its place, timing, rating, opening hours and dishes. Each one's accessors give
 * the Khmer text only for the code "km" and the English text otherwise.
 */
#pragma once

#include <QString>
#include <vector>

struct Dish {
    QString id;
    QString nameKm;
    QString nameEn;
    QString detailKm;
    QString detailEn;
    double usd = 0;

    // The match is exact, so "km_KH" or an empty code falls back to English.
    QString nameFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? nameKm : nameEn;
    }
    QString detailFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? detailKm : detailEn;
    }
};

// A built-in kitchen; its position is the pick-up point of delivery quotes.
struct Kitchen {
    QString id;
    QString cityId;
    QString nameKm;
    QString nameEn;
    QString areaKm;
    QString areaEn;
    double lat = 0;
    double lng = 0;
    int minutes = 0;
    double rating = 0;
    std::vector<Dish> dishes;
    int openHour = 8;
    int closeHour = 21;
    int replySeconds = 0;

    QString nameFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? nameKm : nameEn;
    }
    QString areaFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? areaKm : areaEn;
    }
};
