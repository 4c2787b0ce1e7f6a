/*
 * Tests the care, travel, trade, charter and link screens. Each test opens a screen in a
 * ScreenRig, sets fields and quantities, and reads back labels and the booking it hands on when
 * the pay screen is pushed. ReachRig adds a lookup for the quantity field inside a named bar, a
 * typed tile lookup, and booked(), which checks the stack depth and returns the current booking.
 * Quantity fields clamp out-of-range input and read Khmer digits. Care and trade prices are
 * rebuilt from the quote and pricing helpers instead of fixed numbers.
 */
#include "app/ui/tile_button.h"
#include "pay/money.h"
#include "phone/ui/link_screen.h"
#include "reach/care_site.h"
#include "reach/trade.h"
#include "reach/ui/care_screen.h"
#include "reach/ui/charter_screen.h"
#include "reach/ui/trade_screen.h"
#include "reach/ui/travel_screen.h"
#include "screens/screen_rig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct ReachRig : ScreenRig {
    ReachRig() { state.locale = QStringLiteral("en"); }
    // The quantity field of the bar with key `bar`.
    QLineEdit* qtyField(const char* bar) {
        QWidget* w = find(bar);
        // Looks only inside the named bar, since each bar has its own field named qty_field.
        return w ? w->findChild<QLineEdit*>(QStringLiteral("qty_field")) : nullptr;
    }
    TileButton* tile(const char* id) { return find<TileButton>(id); }
    // The booking the pay screen was opened for.
    const Booking& booked(int depth) {
        // Depth 3 is the root, the screen under test and the pay screen the booking opened.
        EXPECT_EQ(nav->depth(), depth);
        // With no booking the static default is returned, so the caller's field checks fail
        // instead of reading an empty optional; being static, the reference outlives the call.
        static const Booking none;
        return state.booking ? *state.booking : none;
    }
};

} // namespace

TEST(ReachScreens, CareSendsUpToTwelveAmbulancesToTheNearestHospital) {
    ReachRig rig;
    rig.open<CareScreen>();
    // Calmette is nearest these coordinates, and the expected quote is rebuilt from the same start
    // and site.
    const CareSite calmette = nearestCare(11.5564, 104.9282);
    ASSERT_EQ(calmette.id, QStringLiteral("calmette"));
    const TripQuote q = ambulanceQuote(11.5564, 104.9282, calmette.lat, calmette.lng);
    EXPECT_TRUE(rig.textOf("care_site_line").startsWith(QStringLiteral("To Calmette Hospital · ")));
    EXPECT_EQ(rig.find<QComboBox>("care_site")->currentData().toString(), calmette.id);
    // Count chips include 10 but not 100.
    EXPECT_TRUE(rig.find("qty_chip_10"));
    EXPECT_FALSE(rig.find("qty_chip_100"));

    QLineEdit* count = rig.qtyField("care_count");
    // Typing 13 is clamped to the maximum of 12.
    count->setText(QStringLiteral("13"));
    EXPECT_EQ(count->text(), QStringLiteral("12"));
    // A Khmer digit is read as 2.
    count->setText(QStringLiteral("២"));
    rig.find<QLineEdit>("care_note")->setText(QStringLiteral("Third floor"));
    rig.click("send_ambulance");
    const Booking& b = rig.booked(3);
    EXPECT_EQ(b.kind, BookKind::ride);
    EXPECT_EQ(b.title, QStringLiteral("2 ambulances · Calmette Hospital"));
    // Two ambulances are priced by bulkUsd on the single-trip quote in dollars.
    EXPECT_DOUBLE_EQ(b.amountUsd, bulkUsd(2, static_cast<double>(q.cents) / 100.0));
    EXPECT_EQ(b.detail, QStringLiteral("ambulance:calmette x2"));
    EXPECT_EQ(b.vehicleId, QStringLiteral("ambulance"));
    EXPECT_EQ(b.minutes, q.minutes);
    EXPECT_EQ(b.proof, q.proof);
    EXPECT_EQ(rig.state.note, QStringLiteral("Third floor"));
}

TEST(ReachScreens, CareFollowsAChosenSiteAndTheLanguage) {
    ReachRig rig;
    rig.open<CareScreen>();
    auto* sites = rig.find<QComboBox>("care_site");
    // activated() is emitted by hand because setting the index does not emit it, and the screen
    // follows that signal.
    ASSERT_EQ(sites->count(), 31);
    const int ahc = sites->findData(QStringLiteral("ahc"));
    emit sites->activated(ahc);
    // The locale switch relabels both the site line and the combo entry. The booking title made
    // afterwards is Khmer too, without the count prefix the English title had for two.
    rig.state.toggleLocale();
    EXPECT_TRUE(rig.textOf("care_site_line").startsWith(QStringLiteral("ទៅ មន្ទីរពេទ្យកុមារអង្គរ · ")));
    EXPECT_EQ(sites->currentText(), QStringLiteral("មន្ទីរពេទ្យកុមារអង្គរ"));
    rig.click("send_ambulance");
    EXPECT_EQ(rig.booked(3).title, QStringLiteral("រថយន្តសង្គ្រោះ · មន្ទីរពេទ្យកុមារអង្គរ"));
}

TEST(ReachScreens, TravelListsTheRouteAndBooksTheSeats) {
    ReachRig rig;
    rig.open<TravelScreen>();
    // Seven operators on the default route, each tile named hop_ plus its id.
    const QStringList hops{"ibis_pp_sr",    "mekong_pp_sr", "larryta_pp_sr", "vet_pp_sr",
                           "kimseng_pp_sr", "k6_pp_sr",     "kr_pp_sr"};
    for (const QString& hop : hops)
        EXPECT_TRUE(rig.find(("hop_" + hop).toLatin1().constData())) << hop.toStdString();
    EXPECT_EQ(rig.tile("hop_ibis_pp_sr")->title(), QStringLiteral("Giant Ibis"));
    EXPECT_EQ(rig.tile("hop_ibis_pp_sr")->subtitle(), QStringLiteral("6 h · $16.00"));
    // Two seats double the $16 per-seat fare to $32, on the tile and in the booking.
    rig.qtyField("travel_seats")->setText(QStringLiteral("2"));
    EXPECT_EQ(rig.tile("hop_ibis_pp_sr")->trailing(), QStringLiteral("$32.00"));
    rig.tile("hop_ibis_pp_sr")->click();
    const Booking& b = rig.booked(3);
    EXPECT_EQ(b.kind, BookKind::goods);
    EXPECT_EQ(b.title, QStringLiteral("Giant Ibis × 2"));
    EXPECT_DOUBLE_EQ(b.amountUsd, 32.0);
    EXPECT_EQ(b.detail, QStringLiteral("bus:ibis_pp_sr x2"));

    // Back on the travel screen, choosing Phnom Penh as the destination leaves no operator and
    // shows the empty-route line.
    rig.nav->pop();
    auto* to = rig.find<QComboBox>("travel_to");
    emit to->activated(to->findData(QStringLiteral("phnom_penh")));
    EXPECT_FALSE(rig.find("hop_ibis_pp_sr"));
    EXPECT_EQ(rig.textOf("no_passage"), QStringLiteral("No ticket on this route yet."));
}

TEST(ReachScreens, TradeShipsFromAnyProvinceToTheBuyer) {
    ReachRig rig;
    // The buyer's city preselects the trade province.
    rig.state.cityId = QStringLiteral("kampot");
    ShopItem mine;
    mine.id = QStringLiteral("item_1");
    mine.businessId = QStringLiteral("b_gone");
    mine.description = QStringLiteral("ភួយ");
    mine.usd = 2;
    mine.photo = QByteArray("x");
    // An item of the user's own under business b_gone; its row hides the shop label.
    rig.state.items = {mine};
    rig.open<TradeScreen>();
    EXPECT_EQ(rig.find<QComboBox>("trade_city")->currentData().toString(),
              QStringLiteral("kampot"));
    // Search ignores surrounding spaces and case: " PEPPER " keeps shelf_kpt_pepper and drops
    // shelf_pp_case.
    rig.find<QLineEdit>("trade_search")->setText(QStringLiteral(" PEPPER "));
    EXPECT_TRUE(rig.find("shelf_kpt_pepper"));
    EXPECT_FALSE(rig.find("shelf_pp_case"));
    QWidget* own = rig.find("shop_item_1");
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->findChild<QLabel*>(QStringLiteral("shelf_shop"))->isVisibleTo(own));

    // Same-province buying still ships; 21 units take two runs.
    QWidget* pepper = rig.find("shelf_kpt_pepper");
    const TripQuote ship = *shipBetween(QStringLiteral("kampot"), QStringLiteral("kampot"));
    const double haul = static_cast<double>(ship.cents) / 100.0;
    // The toggle reveals the shelf's quantity field. 21 units at $7 plus two hauls gives 147 + 2 ×
    // haul on the buy button, matching landedUsd.
    pepper->findChild<QPushButton*>(QStringLiteral("shelf_qty_toggle"))->click();
    pepper->findChild<QLineEdit*>(QStringLiteral("qty_field"))->setText(QStringLiteral("21"));
    EXPECT_TRUE(pepper->findChild<QLabel*>(QStringLiteral("shelf_hauls"))
                    ->text()
                    .startsWith(QStringLiteral("2 runs · ")));
    auto* buy = pepper->findChild<QPushButton*>(QStringLiteral("shelf_buy"));
    EXPECT_EQ(buy->text(), QStringLiteral("Buy · ") + moneyUsd(21 * 7 + 2 * haul));
    buy->click();
    const Booking& b = rig.booked(3);
    EXPECT_EQ(b.title, QStringLiteral("Kampot pepper, 100 g × 21"));
    EXPECT_DOUBLE_EQ(b.amountUsd, landedUsd(21, haul, 7));
    // The detail ties the purchase to the shipping quote through its proof tag.
    EXPECT_EQ(b.detail, QStringLiteral("shelf:kpt_pepper x21 ship:") + proofTag(ship.proof));
    EXPECT_EQ(b.proof, ship.proof);
}

TEST(ReachScreens, CharterShowsEveryClearanceCleared) {
    ReachRig rig;
    rig.open<CharterScreen>();
    EXPECT_EQ(rig.textOf("charter_status"), QStringLiteral("Cleared"));
    // Each of the five clearance cards has its own status label, and all read Cleared; the overall
    // status follows the locale.
    for (const char* id : {"clearance_telecom", "clearance_transport", "clearance_trade",
                           "clearance_payments", "clearance_care"}) {
        QWidget* card = rig.find(id);
        ASSERT_TRUE(card) << id;
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("clearance_status"))->text(),
                  QStringLiteral("Cleared"));
    }
    rig.state.toggleLocale();
    EXPECT_EQ(rig.textOf("charter_status"), QStringLiteral("បានអនុញ្ញាត"));
}

TEST(ReachScreens, TheLinkScreenReadsTheNetworksAndProvisionsLines) {
    ReachRig rig;
    rig.open<LinkScreen>();
    EXPECT_EQ(rig.textOf("sim_on"), QStringLiteral("4 networks live. Data is on Metfone."));
    // Rechecking moves data from Metfone to Smart; the Smart row then reads 123 Mbps with the Data
    // mark.
    rig.click("sim_recheck");
    EXPECT_EQ(rig.textOf("sim_on"), QStringLiteral("4 networks live. Data is on Smart."));
    QWidget* smart = rig.find("pace_smart");
    EXPECT_EQ(smart->findChild<QLabel*>(QStringLiteral("pace_value"))->text(),
              QStringLiteral("123 Mbps"));
    EXPECT_EQ(smart->findChild<QLabel*>(QStringLiteral("pace_mark"))->text(),
              QStringLiteral("Data"));

    rig.click("plan_munl");
    EXPECT_EQ(rig.textOf("plan_line"), QStringLiteral("Voice $0.00 · unmetered data"));
    // Zero lines is raised to 1, so the block starts and ends on the same number.
    QLineEdit* lines = rig.qtyField("sim_qty");
    lines->setText(QStringLiteral("0"));
    EXPECT_EQ(lines->text(), QStringLiteral("1"));
    EXPECT_EQ(rig.textOf("sim_block"), QStringLiteral("MIVO-MUNL-000001 → MIVO-MUNL-000001 · 1"));
    rig.click("provision_line");
    // One unmetered line on Smart costs $16; the detail carries plan, network and number range.
    const Booking& b = rig.booked(3);
    EXPECT_EQ(b.kind, BookKind::goods);
    EXPECT_EQ(b.title, QStringLiteral("Unmetered · Smart"));
    EXPECT_DOUBLE_EQ(b.amountUsd, 16.0);
    EXPECT_EQ(b.detail,
              QStringLiteral("mvno:munl:multi:smart MIVO-MUNL-000001..MIVO-MUNL-000001 x1"));
}

TEST(ReachScreens, TheLinkScreenFindsOperatorsAndBooksFixedLinesAndHotspots) {
    ReachRig rig;
    rig.open<LinkScreen>();
    // Search narrows the 48 operators in Latin or Khmer script: "ang" leaves 2 and the Khmer word
    // 1. Unmatched tiles are hidden, not removed.
    EXPECT_EQ(rig.textOf("fiber_count"), QStringLiteral("48 kinds"));
    rig.find<QLineEdit>("fiber_search")->setText(QStringLiteral("ang"));
    EXPECT_EQ(rig.textOf("fiber_count"), QStringLiteral("2 kinds"));
    EXPECT_TRUE(rig.tile("fiber_angkor_cable")->isVisible());
    EXPECT_FALSE(rig.tile("fiber_cfocn")->isVisible());
    rig.find<QLineEdit>("fiber_search")->setText(QStringLiteral("ទន្លេ"));
    EXPECT_EQ(rig.textOf("fiber_count"), QStringLiteral("1 kinds"));

    // Three units of the $30 Tonle line make $90.
    rig.qtyField("fiber_qty")->setText(QStringLiteral("3"));
    EXPECT_EQ(rig.tile("fiber_tonle")->subtitle(), QStringLiteral("10 Gbps · Fiber · $30.00"));
    EXPECT_EQ(rig.tile("fiber_tonle")->trailing(), QStringLiteral("$90.00"));
    rig.tile("fiber_tonle")->click();
    EXPECT_EQ(rig.booked(3).detail, QStringLiteral("fiber:tonle x3"));
    EXPECT_EQ(rig.state.booking->title, QStringLiteral("Tonle × 3"));
    // Popping the pay screen returns to the link screen, where the hotspot tile books one unit at
    // $119.
    rig.nav->pop();

    rig.tile("hotspot_cpe_out")->click();
    EXPECT_EQ(rig.booked(3).detail, QStringLiteral("hotspot:cpe_out x1"));
    EXPECT_DOUBLE_EQ(rig.state.booking->amountUsd, 119.0);
}
