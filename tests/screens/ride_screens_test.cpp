/*
 * Tests the booking screens' offer tiles and the map screen through the rig's navigator, with
 * route requests answered by a local HTTP fixture. Ride tests wait on the trip's routeSettled once
 * per request, then read each tile's fare key, proof label and price, agree a fare through the
 * state and order. The map tests check the first cities chosen, the text the share button copies,
 * and how live routes replace the estimates.
 */
#include "screens/screen_rig.h"
#include "support/http_fixture.h"

#include "home/ui/stat.h"
#include "pay/ui/pay_screen.h"
#include "rides/ui/auto_trip.h"
#include "rides/ui/book_screen.h"
#include "rides/ui/map_screen.h"
#include "rides/ui/offer_tile.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolButton>

namespace {

struct RideRig : ScreenRig {
    HttpFixture service;

    RideRig() {
        state.api = AuthApi(service.baseUrl());
        state.locale = QStringLiteral("en");
    }
    BookScreen* book(BookKind kind, const QString& vehicle = {}) {
        auto* screen = new BookScreen(state, kind, vehicle, nav);
        nav->push(screen);
        window.show();
        return screen;
    }
    OfferTile* tile(const char* id) const { return find<OfferTile>(id); }
    static QString textIn(const QWidget* w, const char* id) {
        const auto* label = w->findChild<QLabel*>(QString::fromLatin1(id));
        // Gives a marker string instead of crashing when the label is absent, so the failure shows
        // what was missing.
        return label ? label->text() : QStringLiteral("<missing>");
    }
    static bool shownIn(const QWidget* w, const QString& id) {
        const auto* child = w->findChild<QWidget*>(id);
        // isVisible is true only while the window is shown, which every opener here does.
        return child && child->isVisible();
    }
    // Waits until the trip's route request is over.
    static void settle(AutoTrip* trip) {
        QSignalSpy spy(trip, &AutoTrip::routeSettled);
        ASSERT_TRUE(spy.wait());
    }
};

TEST(RideScreens, MotorcycleFilterShowsOneTileAndTheWayToOtherRides) {
    RideRig rig;
    rig.book(BookKind::ride, QStringLiteral("motorcycle"));
    EXPECT_EQ(rig.textOf("title_text"), QStringLiteral("Motorcycle"));
    OfferTile* moto = rig.tile("ride_offer_motorcycle");
    ASSERT_NE(moto, nullptr);
    EXPECT_EQ(rig.find("ride_offer_car"), nullptr);
    // In the filtered view the motorcycle tile has no subtitle; the full list below shows it.
    EXPECT_FALSE(RideRig::shownIn(moto, QStringLiteral("offer_subtitle")));
    ASSERT_TRUE(rig.shown("other_rides"));

    rig.click("other_rides");
    // Flushes pending deleteLater calls, so a removed screen no longer answers to find's
    // whole-window search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Still two deep: the full list replaces the filtered screen instead of stacking on it.
    EXPECT_EQ(rig.nav->depth(), 2);
    EXPECT_EQ(rig.textOf("title_text"), QStringLiteral("Rides"));
    EXPECT_FALSE(rig.shown("other_rides"));
    int tiles = 0;
    for (const OfferTile* t : rig.nav->top()->findChildren<OfferTile*>())
        tiles += t->objectName().startsWith(QStringLiteral("ride_offer_")) ? 1 : 0;
    EXPECT_EQ(tiles, 6);
    moto = rig.tile("ride_offer_motorcycle");
    EXPECT_TRUE(RideRig::shownIn(moto, QStringLiteral("offer_subtitle")));
    EXPECT_EQ(RideRig::textIn(moto, "offer_subtitle"),
              QStringLiteral("No trailer. The passenger sits behind the driver."));
}

TEST(RideScreens, TilesShowTheProofAndOrderOpensThePayScreen) {
    RideRig rig;
    rig.state.deliverToCity(QStringLiteral("phnom_penh"));
    BookScreen* screen = rig.book(BookKind::ride, QStringLiteral("motorcycle"));
    // The first wait covers the route asked for on opening, the second the one after the dropoff
    // changes.
    RideRig::settle(screen->trip());
    screen->trip()->setDropoff(QStringLiteral("siem_reap"));
    RideRig::settle(screen->trip());
    OfferTile* moto = rig.tile("ride_offer_motorcycle");
    const auto quote = moto->quote();
    ASSERT_TRUE(quote && quote->checksOut());
    const QString key = moto->fareKey();
    // The key joins kind, vehicle, driver mode, metres, minutes and a last field that matches the
    // quote's hours in the tuktuk test, here 0 for a ride.
    EXPECT_EQ(
        key,
        QStringLiteral("ride:motorcycle:driver:%1:%2:0").arg(quote->meters).arg(quote->minutes));
    // The proof label's object name embeds the fare key, and its text shows only the first 12
    // characters of the proof.
    EXPECT_EQ(RideRig::textIn(moto, ("fare_proof_" + key).toUtf8().constData()),
              QStringLiteral("Proof ") + quote->proof.left(12));
    EXPECT_EQ(RideRig::textIn(moto, "offer_mode"), QStringLiteral("With a driver · App price"));

    // A bargain agreed on the tile is what the booking carries.
    rig.state.proposeFare(key, QStringLiteral("driver"), double(quote->cents) / 100, 41.5);
    rig.state.allowFare(key);
    EXPECT_EQ(RideRig::textIn(moto, "offer_mode"), QStringLiteral("With a driver · Agreed price"));
    // The second figure is 4100 times the dollar amount in every price expected in this file:
    // 41.50 gives 170150, 18.00 gives 73800.
    EXPECT_EQ(RideRig::textIn(moto, "offer_amount"), QStringLiteral("$41.50 · ៛170150"));
    moto->findChild<QPushButton*>(QStringLiteral("offer_order"))->click();
    ASSERT_TRUE(rig.state.booking);
    const Booking& b = *rig.state.booking;
    EXPECT_EQ(b.kind, BookKind::ride);
    EXPECT_EQ(b.title, QStringLiteral("Motorcycle"));
    EXPECT_EQ(b.detail, QStringLiteral("with-driver"));
    EXPECT_EQ(b.vehicleId, QStringLiteral("motorcycle"));
    EXPECT_DOUBLE_EQ(b.amountUsd, 41.5);
    EXPECT_EQ(b.meters, quote->meters);
    EXPECT_EQ(b.proof, quote->proof);
    EXPECT_NE(qobject_cast<PayScreen*>(rig.nav->top()), nullptr);
}

TEST(RideScreens, TheDriverModeChangesTheFareKey) {
    RideRig rig;
    OfferSpec spec;
    spec.titleEn = QStringLiteral("Tuktuk");
    spec.offerKey = QStringLiteral("rent:tuktuk");
    // The quote depends only on the driver box: 2000 cents with a driver, 1500 self-drive, with
    // the same metres, minutes and hours.
    spec.quote = [](bool withDriver) {
        TripQuote q;
        q.kind = withDriver ? QStringLiteral("rent") : QStringLiteral("rent-self");
        q.meters = 1000;
        q.minutes = 60;
        q.hours = 2;
        q.cents = withDriver ? 2000 : 1500;
        return std::optional<TripQuote>(q);
    };
    // A bare tile pushed as its own route, so fare keys are checked without a booking screen or
    // route request.
    auto* tile = new OfferTile(rig.state, spec, {}, rig.nav);
    rig.nav->push(tile);
    rig.window.show();
    const QString driverKey = tile->fareKey();
    EXPECT_EQ(driverKey, QStringLiteral("rent:tuktuk:driver:1000:60:2"));
    rig.state.proposeFare(driverKey, QStringLiteral("driver"), 20, 18);
    rig.state.allowFare(driverKey);
    EXPECT_EQ(RideRig::textIn(tile, "offer_amount"), QStringLiteral("$18.00 · ៛73800"));

    // Unticking the driver box switches to the self key; the agreement made for the driver key
    // does not carry over, so the app price of 1500 cents, $15.00, shows.
    tile->findChild<QCheckBox*>(QStringLiteral("offer_driver"))->click();
    EXPECT_EQ(tile->fareKey(), QStringLiteral("rent:tuktuk:self:1000:60:2"));
    EXPECT_EQ(RideRig::textIn(tile, "offer_mode"), QStringLiteral("Self-drive · App price"));
    EXPECT_EQ(RideRig::textIn(tile, "offer_amount"), QStringLiteral("$15.00 · ៛61500"));
    EXPECT_NE(tile->findChild<QWidget*>(QStringLiteral("fare_field_rent:tuktuk:self:1000:60:2")),
              nullptr);
}

TEST(RideScreens, ARouteForAnEarlierDropoffIsDropped) {
    RideRig rig;
    // Replies go out in request order; the first is built in a lambda so its 300 ms delay can be
    // set, making it land after the reply for the dropoff set below.
    rig.service.routeSequence(
        "POST", "/v1/route",
        {[] {
             HttpAnswer late = HttpAnswer::json(200, R"({"minutes":400,"distanceMeters":9000})");
             late.delay = std::chrono::milliseconds(300);
             return late;
         }(),
         HttpAnswer::json(200, R"({"minutes":350,"distanceMeters":320000})")});
    BookScreen* screen = rig.book(BookKind::send);
    screen->trip()->setDropoff(QStringLiteral("siem_reap"));
    RideRig::settle(screen->trip());
    RideRig::settle(screen->trip());
    ASSERT_TRUE(screen->trip()->route());
    // 350 minutes is the newer reply; the 400-minute one was discarded though it arrived last.
    EXPECT_EQ(screen->trip()->route()->minutes, 350);
    EXPECT_TRUE(rig.shown("trip_routed"));
    EXPECT_TRUE(rig.textOf("trip_distance").endsWith(QStringLiteral(" km · 350 min")));
    EXPECT_EQ(RideRig::textIn(rig.tile("send_offer"), "offer_title"), QStringLiteral("Send now"));
}

TEST(RideScreens, BackArrowIsNamedInTheCurrentLanguage) {
    RideRig rig;
    rig.state.locale = QStringLiteral("km");
    rig.book(BookKind::goods);
    auto* back = rig.find<QToolButton>("title_back");
    ASSERT_TRUE(back->isVisible());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(back);
    // The accessible name and the tooltip both carry the Khmer label while the locale is km.
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("ថយក្រោយ"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("ថយក្រោយ"));
    EXPECT_EQ(rig.textOf("book_empty"), QStringLiteral("មិនទាន់មានទំនិញ។"));
    rig.state.toggleLocale();
    // The same accessible interface reports English after toggling, so the button is relabelled in
    // place rather than rebuilt.
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Back"));
    EXPECT_EQ(rig.textOf("book_empty"), QStringLiteral("No items yet."));
}

MapScreen* openMap(RideRig& rig) {
    auto* screen = new MapScreen(rig.state, rig.nav);
    rig.nav->push(screen);
    rig.window.show();
    return screen;
}

TEST(MapScreen, FirstCitiesAndTheCopiedText) {
    {
        RideRig rig;
        rig.state.deliverToCity(QStringLiteral("siem_reap"));
        MapScreen* map = openMap(rig);
        // A city set for delivery becomes the map's own city, and the other menu picks phnom_penh.
        EXPECT_EQ(map->myCity(), QStringLiteral("siem_reap"));
        EXPECT_EQ(map->theirCity(), QStringLiteral("phnom_penh"));
    }
    RideRig rig;
    MapScreen* map = openMap(rig);
    EXPECT_EQ(map->myCity(), QStringLiteral("phnom_penh"));
    EXPECT_EQ(map->theirCity(), QStringLiteral("siem_reap"));
    // Taken before sharing so the copied lines are compared with the same estimate.
    const Gap estimate = *map->gap();
    rig.click("map_share");
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Five lines: heading, cities, straight line, walking, and a line holding hours; no trailing
    // newline.
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Mivo map"));
    EXPECT_EQ(lines[1], QStringLiteral("You · Phnom Penh → Siem Reap"));
    EXPECT_EQ(lines[2], QStringLiteral("As the crow flies: ") + gapDistance(estimate.crow.meters));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Walking: ") +
                                    gapDistance(estimate.walk.meters) + QStringLiteral(" · ")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral(" h ")));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(rig.textOf("snack"), QStringLiteral("Distance copied"));
    EXPECT_EQ(rig.textOf("map_note"),
              QStringLiteral("The walk and the drive are estimates. The straight line is exact."));
}

TEST(MapScreen, RoutesReplaceTheEstimatesForTheCitiesAskedAbout) {
    RideRig rig;
    // Every route request gets this reply, walking and driving alike.
    rig.service.route("POST", "/v1/route",
                      HttpAnswer::json(200, R"({"minutes":330,"distanceMeters":314000})"));
    MapScreen* map = openMap(rig);
    QSignalSpy settled(map, &MapScreen::routesSettled);
    ASSERT_TRUE(settled.wait());
    EXPECT_TRUE(map->gap()->drive.routed);
    EXPECT_EQ(map->findChild<Stat*>(QStringLiteral("map_drive"))->value(),
              QStringLiteral("314 km · 5 h 30 m"));
    EXPECT_EQ(rig.textOf("map_note"), QStringLiteral("The walk and the drive are a live route."));

    // The same city on both menus: the estimate from here to that city's centre.
    map->setTheirCity(QStringLiteral("phnom_penh"));
    EXPECT_EQ(map->gap()->crow.meters, 0);
    EXPECT_FALSE(map->gap()->drive.routed);
    const auto requests = rig.service.requestsTo("POST", "/v1/route");
    ASSERT_GE(requests.size(), 2);
    // The walking request goes out before the driving one, each body naming its mode.
    EXPECT_TRUE(requests[0].body.contains("\"WALK\""));
    EXPECT_TRUE(requests[1].body.contains("\"DRIVE\""));
}

} // namespace
