/*
 * Tests the cart side of the fixture's MivoState: adding and removing dishes, the one-kitchen
 * rule, the sale total with and without an agreed delivery fare, and clearing the order. The
 * helpers look kitchens and dishes up in the built-in catalog by id. Each test reads the fixture's
 * notified counter to check how many change signals a sequence of calls emitted.
 */
#include "market/catalog.h"
#include "rides/price_trip.h"
#include "store_fixture.h"

#include <stdexcept>

namespace {

const Kitchen& kitchen(const char* id) {
    return *Catalog::kitchen(QString::fromLatin1(id));
}

// Scans the kitchen's dishes in order. An unknown dish id throws, so a mistyped id stops the test
// instead of yielding a reference to nothing.
const Dish& dish(const char* kitchenId, const char* dishId) {
    for (const Dish& d : kitchen(kitchenId).dishes)
        if (d.id == QLatin1String(dishId))
            return d;
    throw std::logic_error("no such dish");
}

using Cart = MarketStore;

// Assigning booking directly emits nothing. The expected 3 therefore counts one signal per
// addDish, including the add that switches kitchen, clears the old dishes and drops the booking.
TEST_F(Cart, AnotherKitchensDishStartsANewCartAndDropsTheBooking) {
    state.addDish(dish("nom_banh_chok", "nbc_khmer"), kitchen("nom_banh_chok"));
    state.addDish(dish("nom_banh_chok", "nbc_khmer"), kitchen("nom_banh_chok"));
    state.booking = Booking{};
    state.addDish(dish("angkor_khmer", "amok"), kitchen("angkor_khmer"));

    EXPECT_EQ(state.countOf(QStringLiteral("nbc_khmer")), 0);
    EXPECT_EQ(state.countOf(QStringLiteral("amok")), 1);
    EXPECT_EQ(state.itemCount(), 1);
    EXPECT_EQ(state.cartKitchen()->id, QStringLiteral("angkor_khmer"));
    EXPECT_FALSE(state.booking);
    EXPECT_EQ(notified, 3);
}

// Two adds, two removes that change the cart and a third remove on an already empty cart give 5,
// so even the remove that finds nothing still notifies.
TEST_F(Cart, RemovingTheLastDishEmptiesTheCart) {
    state.addDish(dish("pork_rice", "bai_sach"), kitchen("pork_rice"));
    state.addDish(dish("pork_rice", "bai_sach"), kitchen("pork_rice"));
    state.removeDish(dish("pork_rice", "bai_sach"));
    EXPECT_EQ(state.countOf(QStringLiteral("bai_sach")), 1);
    state.removeDish(dish("pork_rice", "bai_sach"));
    EXPECT_FALSE(state.qty.contains(QStringLiteral("bai_sach")));
    EXPECT_EQ(state.cartKitchen(), nullptr);
    state.removeDish(dish("pork_rice", "bai_sach"));
    EXPECT_EQ(notified, 5);
}

// Two nbc_khmer and one orange come to a 6.0 subtotal. The sale adds the delivery quote priced by
// priceTrip from the kitchen to kDefaultFix, converted from cents to dollars.
TEST_F(Cart, SubtotalAndSale) {
    EXPECT_EQ(state.saleUsd(), 0);
    for (const char* id : {"nbc_khmer", "nbc_khmer", "orange"})
        state.addDish(dish("nom_banh_chok", id), kitchen("nom_banh_chok"));
    EXPECT_DOUBLE_EQ(state.subtotalUsd(), 6.0);

    const Kitchen& k = kitchen("nom_banh_chok");
    const TripQuote delivery =
        priceTrip(QStringLiteral("delivery"), k.lat, k.lng, kDefaultFix.lat, kDefaultFix.lng);
    ASSERT_GT(delivery.cents, 0);
    EXPECT_DOUBLE_EQ(state.saleUsd(), 6.0 + double(delivery.cents) / 100);

    // An agreed delivery price is the one in force.
    const QString key =
        QStringLiteral("delivery:nom_banh_chok:%1:%2").arg(delivery.meters).arg(delivery.minutes);
    // The key joins delivery, the kitchen id and the quote's meters and minutes. Once that fare is
    // allowed, its 0.75 replaces the computed delivery, giving 6.0 + 0.75.
    state.proposeFare(key, QStringLiteral("driver"), double(delivery.cents) / 100, 0.75);
    state.allowFare(key);
    EXPECT_DOUBLE_EQ(state.saleUsd(), 6.75);
}

// With no dishes the sale is the booking amount alone, with no delivery added.
TEST_F(Cart, WithoutDishesTheSaleIsTheBooking) {
    Booking b;
    b.amountUsd = 4.55;
    state.booking = b;
    EXPECT_DOUBLE_EQ(state.saleUsd(), 4.55);
}

// clearCart resets more than the dishes: booking, note and tip are emptied, and the payment rail
// returns to aba.
TEST_F(Cart, ClearCartResetsTheOrder) {
    state.addDish(dish("kampot_grill", "crab"), kitchen("kampot_grill"));
    state.note = QStringLiteral("gate 2");
    state.tipUsd = 1;
    state.railId = QStringLiteral("cash");
    state.booking = Booking{};
    state.clearCart();
    EXPECT_EQ(state.itemCount(), 0);
    EXPECT_FALSE(state.booking);
    EXPECT_TRUE(state.note.isEmpty());
    EXPECT_EQ(state.tipUsd, 0);
    EXPECT_EQ(state.railId, QStringLiteral("aba"));
}

} // namespace
