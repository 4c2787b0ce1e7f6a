/*
 * Keeps the food cart in MivoState: dish counts keyed by dish id, from one kitchen at a time, with
 * kitchen and totals found by walking the catalog. Each change ends with notifyListeners.
 */
#include "market/catalog.h"
#include "model/state.h"
#include "rides/price_trip.h"

void MivoState::clearCart() {
    qty.clear();
    booking.reset();
    partner.reset();
    note.clear();
    tipUsd = 0;
    railId = QStringLiteral("aba");
    notifyListeners();
}

void MivoState::addDish(const Dish& dish, const Kitchen& kitchen) {
    booking.reset();
    // Adding a dish from another kitchen empties the cart first, so the cart holds one kitchen's
    // dishes.
    if (const Kitchen* current = cartKitchen(); current && current->id != kitchen.id)
        qty.clear();
    qty.set(dish.id, countOf(dish.id) + 1);
    notifyListeners();
}

void MivoState::removeDish(const Dish& dish) {
    const int n = countOf(dish.id);
    // Removing the last one erases the entry, so qty never keeps a zero count.
    if (n <= 1)
        qty.erase(dish.id);
    else
        qty.set(dish.id, n - 1);
    notifyListeners();
}

int MivoState::countOf(const QString& dishId) const {
    const int* n = qty.find(dishId);
    return n ? *n : 0;
}

std::int64_t MivoState::itemCount() const {
    std::int64_t sum = 0;
    for (const auto& [id, n] : qty)
        sum += n;
    return sum;
}

const Kitchen* MivoState::cartKitchen() const {
    // The first catalog kitchen with any dish in the cart, or null when the cart is empty.
    for (const Kitchen& k : Catalog::kitchens())
        for (const Dish& d : k.dishes)
            if (countOf(d.id) > 0)
                return &k;
    return nullptr;
}

double MivoState::subtotalUsd() const {
    double sum = 0;
    for (const Kitchen& k : Catalog::kitchens())
        for (const Dish& d : k.dishes)
            if (const int n = countOf(d.id); n > 0)
                sum += d.usd * n;
    return sum;
}

double MivoState::saleUsd() const {
    // With items in the cart, the sale is food plus delivery; with none, it is the booking's
    // amount, or 0 when there is no booking.
    if (itemCount() > 0)
        return subtotalUsd() + deliveryUsd();
    return booking ? booking->amountUsd : 0;
}
