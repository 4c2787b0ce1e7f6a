/*
 * Checks the geometry behind ride quotes: great-circle distances, the crow, walk and drive gap
 * estimates and how real routes replace them, distance text, and map framing. It also checks how
 * MivoState clamps its service radius, tests coverage and builds route quotes from a route or from
 * an estimate. The Place fixture resets the rate-card registry and gives each test a fresh state
 * over a temporary prefs file.
 */
#include "model/state.h"
#include "rides/gap.h"
#include "rides/geo.h"
#include "rides/map_frame.h"
#include "rides/rate_card.h"
#include "rides/route_quote.h"
#include "rides/trip_location.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numbers>

namespace {

TEST(Geo, Distances) {
    // 232.18 km between the two cities is reused elsewhere as 232183 m. Half the equator is π ×
    // 6371 = 20015.09 km.
    EXPECT_NEAR(kmBetween(11.5564, 104.9282, 13.3633, 103.8564), 232.18, 0.01);
    EXPECT_EQ(kmBetween(11.5564, 104.9282, 11.5564, 104.9282), 0);
    EXPECT_NEAR(kmBetween(0, 0, 0, 180), 20015.09, 0.01);
    // northOf uses a flat 111 km per degree of latitude and leaves the longitude unchanged.
    const TripFix north = northOf(kDefaultFix, 2.4);
    EXPECT_DOUBLE_EQ(north.lat, 11.5564 + 2.4 / 111);
    EXPECT_DOUBLE_EQ(north.lng, 104.9282);
}

// A point `meters` due north of Phnom Penh centre, on the haversine sphere.
double latNorth(double meters) {
    // 12742π / 360 is one degree on a sphere of diameter 12742 km, about 111.195 km, so this
    // inverts kmBetween along a meridian.
    return 11.5564 + meters / 1000 / (12742 * std::numbers::pi / 360);
}

TEST(Geo, Gaps) {
    // At 29 m every leg reports 0 metres and 0 minutes.
    const Gap close = gapBetween(11.5564, 104.9282, latNorth(29), 104.9282);
    EXPECT_EQ(close, (Gap{{GapWay::crow, 0, 0, false},
                          {GapWay::walk, 0, 0, false},
                          {GapWay::drive, 0, 0, false}}));

    // For 1 km the walk is 1.15× and the drive 1.3× the crow distance. The minutes match 5 km/h
    // and 20 km/h rounded up: 1150 m gives 13.8, so 14, and 1300 m gives 3.9, so 4.
    const Gap km = gapBetween(11.5564, 104.9282, latNorth(1000), 104.9282);
    EXPECT_EQ(km, (Gap{{GapWay::crow, 1000, 0, false},
                       {GapWay::walk, 1150, 14, false},
                       {GapWay::drive, 1300, 4, false}}));

    // RoadRoute takes minutes, then metres. A route with 0 metres leaves its leg estimated, while
    // one with a distance replaces the leg and marks it routed.
    const Gap noWalk = gapWithRoutes(km, RoadRoute{7, 1600}, RoadRoute{20, 0});
    EXPECT_EQ(noWalk.crow, km.crow);
    EXPECT_EQ(noWalk.walk, km.walk);
    EXPECT_EQ(noWalk.drive, (GapLeg{GapWay::drive, 1600, 7, true}));
    // An 800 m walk route with 0 minutes comes out as 1 minute.
    EXPECT_EQ(gapWithRoutes(km, std::nullopt, RoadRoute{0, 800}).walk,
              (GapLeg{GapWay::walk, 800, 1, true}));
}

TEST(Geo, DistanceText) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 m"},        {999, "999 m"},   {1000, "1.0 km"}, {1500, "1.5 km"},
        {9999, "10.0 km"}, {10000, "10 km"}, {12400, "12 km"}, {12500, "13 km"}};
    for (const auto& [meters, text] : cases)
        EXPECT_EQ(gapDistance(meters), QString::fromUtf8(text)) << meters;
}

TEST(Geo, Frames) {
    // A single point still gets a 0.16 degree square. The 2-degree box below gains 0.9 degrees on
    // each side, and its width in km is measured along its south edge.
    const MapFrame same = mapFrame(11.5, 104.9, 11.5, 104.9);
    EXPECT_NEAR(same.widthDegrees(), 0.16, 1e-9);
    EXPECT_NEAR(same.heightDegrees(), 0.16, 1e-9);

    const MapFrame wide = mapFrame(13.0, 105.0, 11.0, 103.0);
    EXPECT_DOUBLE_EQ(wide.west, 103.0 - 0.9);
    EXPECT_DOUBLE_EQ(wide.east, 105.0 + 0.9);
    EXPECT_DOUBLE_EQ(wide.south, 11.0 - 0.9);
    EXPECT_DOUBLE_EQ(wide.north, 13.0 + 0.9);
    EXPECT_DOUBLE_EQ(wide.widthKm(), kmBetween(10.1, 102.1, 10.1, 105.9));
}

class Place : public ::testing::Test {
protected:
    void SetUp() override { RateCard::resetRegistry(); }
    QTemporaryDir dir;
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs"))};
};

// setRadius clamps to 1 to 101, ignores a change of 0.005 and ignores NaN, so only the first two
// calls emit changed.
TEST_F(Place, RadiusClampsAndIgnoresTinyChanges) {
    QSignalSpy changed(&state, &MivoState::changed);
    state.setRadius(150);
    EXPECT_EQ(state.radiusKm, 101);
    state.setRadius(0.2);
    EXPECT_EQ(state.radiusKm, 1);
    state.setRadius(1.005);
    EXPECT_EQ(state.radiusKm, 1);
    EXPECT_EQ(changed.size(), 2);
    state.setRadius(std::nan(""));
    EXPECT_EQ(state.radiusKm, 1);
}

TEST_F(Place, CoverageAndCity) {
    // At 101, the top of the clamp, a point roughly 350 km away is still covered. At 10, the Siem
    // Reap centre is not.
    state.radiusKm = 101;
    EXPECT_TRUE(state.covers(14.0, 107.0));
    state.radiusKm = 10;
    EXPECT_TRUE(state.covers(11.6, 104.9));
    EXPECT_FALSE(state.covers(13.3633, 103.8564));

    // deliverToCity sets both the city id and the fix to that city's centre, so coverage follows
    // the new place.
    state.deliverToCity(QStringLiteral("siem_reap"));
    EXPECT_EQ(state.cityId, QStringLiteral("siem_reap"));
    EXPECT_EQ(state.city().nameEn, QStringLiteral("Siem Reap"));
    EXPECT_EQ(state.fix, (TripFix{13.3633, 103.8564}));
    EXPECT_TRUE(state.covers(13.3633, 103.8564));
    EXPECT_FALSE(state.covers(11.5564, 104.9282));
}

TEST_F(Place, RouteQuoteUsesRouteOrEstimate) {
    // With no route, the quote uses the estimated drive distance from the state's fix to the city,
    // the same 301838 m as the CLI gap test, and still passes its proof check.
    const TripQuote estimated =
        routeQuote(state, QStringLiteral("siem_reap"), QStringLiteral("ride"), std::nullopt,
                   QStringLiteral("car"));
    EXPECT_FALSE(estimated.routed);
    EXPECT_EQ(estimated.meters, 301'838);
    EXPECT_TRUE(estimated.checksOut());

    const TripQuote routed = routeQuote(state, QStringLiteral("siem_reap"), QStringLiteral("rent"),
                                        RoadRoute{300, 315'000}, QStringLiteral("car"), 30);
    EXPECT_TRUE(routed.routed);
    EXPECT_EQ(routed.meters, 315'000);
    EXPECT_EQ(routed.minutes, 300);
    EXPECT_EQ(routed.hours, 30);

    // A route without a distance still lends its minutes.
    const TripQuote minutesOnly =
        routeQuote(state, QStringLiteral("siem_reap"), QStringLiteral("ride"), RoadRoute{280, 0},
                   QStringLiteral("car"));
    EXPECT_FALSE(minutesOnly.routed);
    EXPECT_EQ(minutesOnly.meters, estimated.meters);
    EXPECT_EQ(minutesOnly.minutes, 280);
}

TEST(TripLocation, EndsWithinItsLimit) {
    // This machine may or may not have a position service; either way the
    // request settles instead of hanging.
    const auto fix = QCoro::waitFor(TripLocation::current(200));
    // The result is optional, so only a returned position has its latitude checked.
    if (fix) {
        EXPECT_LE(std::fabs(fix->lat), 90);
    }
}

} // namespace
