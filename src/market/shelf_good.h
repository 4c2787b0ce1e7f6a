#pragma once

#include <QString>
#include <vector>

// One good of the provincial shelf: what a shop in a province sells to the rest
// of the country.
struct ShelfGood {
    QString id;
    QString sellerEn;
    QString sellerKm;
    QString cityId;
    QString titleEn;
    QString titleKm;
    double usd = 0;

    QString sellerFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? sellerKm : sellerEn;
    }
    QString titleFor(const QString& languageCode) const {
        return languageCode == QLatin1String("km") ? titleKm : titleEn;
    }
};

// One good per province, in city-table order.
const std::vector<ShelfGood>& shelfGoods();
// The good with that id, or null.
const ShelfGood* shelfGood(const QString& id);
