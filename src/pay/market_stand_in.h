#pragma once

#include <QString>
#include <vector>

class MivoState;

// Stands in for the market's kitchen table and cart reads, which the store does
// not have yet; checkout reads only these. Rows and reads follow the market's.
struct StandInDish {
    QString id;
    double usd = 0;
};

struct StandInKitchen {
    QString id;
    QString nameEn;
    double lat = 0;
    double lng = 0;
    std::vector<StandInDish> dishes;
};

const std::vector<StandInKitchen>& standInKitchens();
// The number of dishes in the cart.
int standInItemCount(const MivoState& store);
// The first kitchen, in catalog order, with a dish in the cart; null when empty.
const StandInKitchen* standInCartKitchen(const MivoState& store);
// The dishes' total, unrounded.
double standInSubtotalUsd(const MivoState& store);
