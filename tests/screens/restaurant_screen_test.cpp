/*
 * Opens catalogue kitchens in the rig's navigator and taps menu controls by object name to check
 * the per-item counter, the cart bar on a narrow window and the checkout summary beside the menu
 * on a wide one. The cart belongs to one kitchen, so another kitchen's menu shows neither.
 */
#include "market/catalog.h"
#include "market/ui/restaurant_screen.h"
#include "screens/screen_rig.h"

#include <QPushButton>
#include <QToolButton>

namespace {

struct KitchenRig : ScreenRig {
    KitchenRig() { state.locale = QStringLiteral("en"); }
    RestaurantScreen* open(const char* kitchen) {
        auto* screen =
            new RestaurantScreen(state, *Catalog::kitchen(QString::fromLatin1(kitchen)), nav);
        nav->push(screen);
        window.show();
        return screen;
    }
};

} // namespace

TEST(RestaurantScreen, AddingShowsTheCountAndTheCartBarOnANarrowWindow) {
    KitchenRig rig;
    rig.open("nom_banh_chok");
    EXPECT_EQ(rig.textOf("title_text"), QStringLiteral("Morning Nom Banh Chok"));
    EXPECT_EQ(rig.find("restaurant_chat")->toolTip(), QStringLiteral("Chat"));
    // The rig's default 800 by 600 window is the narrow layout, where the cart shows as a bar and
    // not a side summary.
    EXPECT_FALSE(rig.shown("cart_bar"));
    EXPECT_FALSE(rig.shown("checkout_summary"));

    rig.click("add_nbc_khmer");
    rig.click("plus_nbc_khmer");
    // Once an item is in the cart its add button gives way to the minus, count and plus controls.
    EXPECT_FALSE(rig.shown("add_nbc_khmer"));
    EXPECT_EQ(rig.textOf("count_nbc_khmer"), QStringLiteral("2"));
    EXPECT_EQ(rig.find("minus_nbc_khmer")->accessibleName(),
              QStringLiteral("Remove one · Nom banh chok, Khmer curry"));
    ASSERT_TRUE(rig.shown("cart_bar"));
    EXPECT_FALSE(rig.shown("checkout_summary"));
    EXPECT_TRUE(rig.textOf("cart_bar_count").startsWith(QStringLiteral("2 items · $")));

    rig.click("cart_bar");
    // The cart bar pushes a third route; popping returns to the menu.
    EXPECT_EQ(rig.nav->depth(), 3);
    rig.nav->pop();

    rig.click("minus_nbc_khmer");
    rig.click("minus_nbc_khmer");
    // Removing the last unit brings the add button back and hides the bar.
    EXPECT_TRUE(rig.shown("add_nbc_khmer"));
    EXPECT_FALSE(rig.shown("cart_bar"));
    EXPECT_EQ(rig.state.itemCount(), 0);
}

TEST(RestaurantScreen, AWideWindowShowsTheCartBesideTheMenuOnlyForItsKitchen) {
    KitchenRig rig;
    // Wide enough for the summary to sit beside the menu.
    rig.window.resize(1100, 700);
    rig.open("angkor_khmer");
    rig.click("add_amok");
    EXPECT_TRUE(rig.shown("checkout_summary"));
    EXPECT_FALSE(rig.shown("cart_bar"));
    rig.window.resize(800, 600);
    // Lets the resize reach the screen so it switches layout before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.shown("checkout_summary"));
    EXPECT_TRUE(rig.shown("cart_bar"));

    // Another kitchen's menu shows no cart of the first one.
    rig.open("pork_rice");
    EXPECT_FALSE(rig.shown("cart_bar"));
    EXPECT_FALSE(rig.shown("checkout_summary"));
    EXPECT_TRUE(rig.shown("add_bai_sach"));
}
