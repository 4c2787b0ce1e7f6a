/*
 * Holds a fixed table of kitchens with their coordinates and dish prices, and answers cart
 * questions by looking dish ids up in the store's quantity map. The cart's kitchen and subtotal
 * walk the table in order, so a cart id that no kitchen lists adds nothing to them. The item
 * count, by contrast, sums every quantity in the map.
 */
#include "pay/market_stand_in.h"

#include "model/state.h"

namespace {

int countOf(const MivoState& store, const QString& dishId) {
    const int* n = store.qty.find(dishId);
    return n ? *n : 0;
}

} // namespace

const std::vector<StandInKitchen>& standInKitchens() {
    static const std::vector<StandInKitchen> kitchens = {
        {"nom_banh_chok",
         "Morning Nom Banh Chok",
         11.5454,
         104.9108,
         {{"nbc_khmer", 2.5}, {"nbc_coco", 3.0}, {"orange", 1.0}}},
        {"pork_rice",
         "Chamkarmon pork rice",
         11.5458,
         104.923,
         {{"bai_sach", 2.25}, {"pork_soup", 2.0}}},
        {"kampot_grill",
         "Kampot pepper grill",
         11.5557,
         104.9235,
         {{"beef_pepper", 5.5}, {"crab", 7.0}}},
        {"angkor_khmer",
         "Angkor Khmer kitchen",
         13.354,
         103.855,
         {{"amok", 4.25}, {"sr_nbc", 2.75}, {"kari", 4.0}}},
        {"old_market_cafe",
         "Old Market coffee",
         13.3535,
         103.8542,
         {{"ice_coffee", 1.5}, {"num_paen", 1.75}}},
    };
    return kitchens;
}

int standInItemCount(const MivoState& store) {
    int total = 0;
    for (const auto& [id, n] : store.qty)
        total += n;
    return total;
}

const StandInKitchen* standInCartKitchen(const MivoState& store) {
    // Returns the first kitchen that holds any dish in the cart, so a cart that mixes kitchens
    // still yields only that first one.
    for (const StandInKitchen& k : standInKitchens())
        for (const StandInDish& d : k.dishes)
            if (countOf(store, d.id) > 0)
                return &k;
    return nullptr;
}

double standInSubtotalUsd(const MivoState& store) {
    double total = 0;
    for (const StandInKitchen& k : standInKitchens())
        for (const StandInDish& d : k.dishes)
            if (const int n = countOf(store, d.id); n > 0)
                total += d.usd * n;
    return total;
}
