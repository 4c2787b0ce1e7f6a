/*
 * Pins the rate card's pricing rules with worked numbers: fares by kind, vehicle, distance,
 * minutes and hours, card parsing from JSON, road metres from a straight line, and the choice
 * between a reported route and the estimate. It also checks saturation on huge inputs and the fare
 * proof that ties a TripQuote to the card that priced it, including a card restored from a saved
 * snapshot. Posted speed limits, driver bonus, company tip and reply-time helpers are covered too.
 * The fixture resets the global card registry before and after each test, so an adopted card does
 * not leak into another.
 */
#include "model/state.h"
#include "rides/fare_proof.h"
#include "rides/price_trip.h"
#include "rides/rate_card.h"
#include "rides/reply_time.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Pricing : public ::testing::Test {
protected:
    void SetUp() override { RateCard::resetRegistry(); }
    void TearDown() override { RateCard::resetRegistry(); }
    const RateCard& card = RateCard::builtIn();
};

struct FareCase {
    std::int64_t hours;
    const char* kind;
    std::int64_t meters;
    std::int64_t minutes;
    const char* vehicle;
    std::int64_t cents;
};

// Ride rates of 50 + 22 per km + 3 per minute give 253 for 6.5 km and 20 minutes. The car scale of
// 1.8 makes that 455, and the default scale of 1.3 makes 329. Delivery and taxi match unscaled 40
// + 18 per km + 2 per minute: 40 + 36 + 12 = 88 and 40 + 117 + 40 = 197. Rent-self for 5 hours is
// 5 × 100 × 1.8 = 900. The short bicycle trip lands on the 50-cent minimum.
TEST_F(Pricing, WorkedFares) {
    const FareCase cases[] = {
        {0, "ride", 6500, 20, "motorcycle", 253},
        {0, "ride", 6500, 20, "car", 455},
        {0, "ride", 400, 1, "bicycle", 50},
        {0, "delivery", 2000, 6, "", 88},
        {30, "rent", 10000, 30, "car", 2520},
        {5, "rent-self", 0, 0, "car", 900},
        {0, "taxi", 6500, 20, "car", 197},
        // Hours mean nothing to a kind without an hourly rate.
        {30, "ride", 6500, 20, "motorcycle", 253},
        // 20 hours bill 8: 800 beats the running 320, then × 1.8.
        {20, "rent", 10000, 0, "car", 1440},
        // Unknown or differently written vehicles get the default scale.
        {0, "ride", 6500, 20, "Car", 329},
        {0, "ride", 6500, 20, "tuk tuk", 329},
    };
    for (const FareCase& c : cases)
        EXPECT_EQ(card.fareCents(c.hours, QString::fromUtf8(c.kind), c.meters, c.minutes,
                                 QString::fromUtf8(c.vehicle)),
                  c.cents)
            << c.kind << " " << c.vehicle << " " << c.meters;
}

// Unlike the taxi case in WorkedFares, the fallback kind here is scaled, because this card has no
// delivery kind.
TEST_F(Pricing, FallbackKindIsScaledWhenCardHasNoDelivery) {
    RateCard c = card;
    c.kinds = {{QStringLiteral("ride"), RateKind{50, 22, 3, 0, true}}};
    // Fixed kind 40/18/2 scaled by car 180: (40 + 117 + 40) × 1.8 = 354.6.
    EXPECT_EQ(c.fareCents(0, QStringLiteral("taxi"), 6500, 20, QStringLiteral("car")), 355);
}

TEST_F(Pricing, FromJsonRules) {
    const Json good = card.toJson();
    // toJson followed by fromJson must give back an equal card.
    ASSERT_EQ(RateCard::fromJson(good), card);

    auto withKinds = [&](Json kinds) {
        Json v = good;
        v["kinds"] = std::move(kinds);
        return RateCard::fromJson(v);
    };
    // Only integer rates are accepted, so bad, with its base of 50.0, is dropped while ride
    // survives. When absent, scaled defaults to true and perHour to 0. A card left with no valid
    // kind is rejected.
    auto one = withKinds(Json::parse(R"({"ride":{"base":50,"perKm":22,"perMin":3},
                                          "bad":{"base":50.0,"perKm":22,"perMin":3}})"));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->kinds.size(), 1u);
    EXPECT_EQ(one->kinds[0].first, QStringLiteral("ride"));
    EXPECT_TRUE(one->kinds[0].second.scaled);
    EXPECT_EQ(one->kinds[0].second.perHour, 0);
    EXPECT_FALSE(withKinds(Json::parse(R"({"x":{"base":"50","perKm":22,"perMin":3},"y":7})")));
    EXPECT_FALSE(withKinds(Json::object()));

    // Only a JSON false turns scaling off; a string or a number leaves it on.
    auto scaledOf = [&](Json scaled) {
        Json k = Json::parse(R"({"base":1,"perKm":1,"perMin":1})");
        k["scaled"] = std::move(scaled);
        return withKinds(Json{{"ride", k}})->kinds[0].second.scaled;
    };
    EXPECT_TRUE(scaledOf("no"));
    EXPECT_TRUE(scaledOf(0));
    EXPECT_FALSE(scaledOf(false));

    // minCents must be a positive integer. Anything else, including 50.0, a negative number or a
    // string, falls back to 50.
    const std::pair<Json, std::int64_t> minCents[] = {
        {0, 50}, {50.0, 50}, {-3, 50}, {"9", 50}, {7, 7}};
    for (const auto& [value, expected] : minCents) {
        Json v = good;
        v["minCents"] = value;
        EXPECT_EQ(RateCard::fromJson(v)->minCents, expected) << value.dump();
    }

    Json scales = good;
    // Non-integer scales are dropped, leaving only car.
    scales["scales"] = Json::parse(R"({"car":180,"boat":1.5,"van":"2"})");
    EXPECT_EQ(RateCard::fromJson(scales)->scales.size(), 1u);

    // A card is rejected when it is not an object, when its id is empty or not a string, or when
    // it has no scales.
    for (const char* broken :
         {R"([])", R"({"id":"","kinds":{},"scales":{}})",
          R"({"id":7,"kinds":{"ride":{"base":1,"perKm":1,"perMin":1}},"scales":{}})",
          R"({"id":"x","kinds":{"ride":{"base":1,"perKm":1,"perMin":1}}})"})
        EXPECT_FALSE(RateCard::fromJson(Json::parse(broken))) << broken;
}

TEST_F(Pricing, RoadMetersAndLegs) {
    // Straight-line km become road metres at 1.3×, with a floor of 500 m.
    EXPECT_EQ(card.roadMeters(0.2), 500);
    EXPECT_EQ(card.roadMeters(5.0), 6500);
    EXPECT_EQ(card.roadMeters(0), 500);

    using M = std::optional<std::int64_t>;
    struct LegCase {
        M route;
        M traffic;
        double km;
        Leg leg;
    };
    // The cases pin when a reported route is kept: at 5 km, 2500 m is kept and 2000 m is not; at
    // 1000 km, 2,000,000 m is kept and one metre more is not. A rejected route falls back to the
    // 1.3× estimate but keeps the given traffic minutes. Estimated minutes match 20 km/h rounded
    // up, e.g. 2500 m gives 7.5, so 8. Traffic minutes are held between 1 and 1440.
    const LegCase cases[] = {
        {{}, {}, 5.0, {6500, 20, false}},
        {2000, {}, 5.0, {6500, 20, false}},
        {2500, {}, 5.0, {2500, 8, true}},
        {6000, 0, 5.0, {6000, 1, true}},
        {6000, 2000, 5.0, {6000, 1440, true}},
        {2'000'000, {}, 1000.0, {2'000'000, 6000, true}},
        {2'000'001, 30, 1000.0, {1'300'000, 30, false}},
        // At 0 km the floor is the card's minimum distance.
        {499, {}, 0, {500, 2, false}},
        {500, {}, 0, {500, 2, true}},
    };
    for (const LegCase& c : cases)
        EXPECT_EQ(card.pricedLeg(c.route, c.traffic, c.km), c.leg)
            << c.route.value_or(-1) << " " << c.km;
}

// With every rate and the road factor at INT64_MAX, the results must stay positive rather than
// wrap negative.
TEST_F(Pricing, HostileNumbersSaturateInsteadOfOverflowing) {
    RateCard c = card;
    c.id = QStringLiteral("huge");
    c.kinds = {{QStringLiteral("ride"), RateKind{1, INT64_MAX, INT64_MAX, INT64_MAX, true}}};
    c.roadFactor = INT64_MAX;
    EXPECT_GT(c.fareCents(INT64_MAX, QStringLiteral("ride"), 2'000'000, 1440, QString()), 0);
    EXPECT_GT(c.roadMeters(20000), 0);
}

TEST_F(Pricing, ProofBodyAndDigest) {
    // The proof body is a version line followed by key=value lines in a fixed order, each ending
    // in a newline.
    EXPECT_EQ(fareBody(QStringLiteral("mivo-kh-1"), 253, 0, QStringLiteral("ride"), 6500, 20,
                       QStringLiteral("motorcycle")),
              QStringLiteral("mivo-fare/2\ncard=mivo-kh-1\nkind=ride\nvehicle=motorcycle\n"
                             "meters=6500\nminutes=20\nhours=0\nfare=253\n"));
    // fareProof turns text into a lowercase hex digest, pinned here for a fixed input.
    EXPECT_EQ(fareProof(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(Pricing, QuoteJsonAndTampering) {
    // 6.5 km of road from a 5 km line: Phnom Penh centre to 5 km due north.
    const TripQuote q = priceTrip(QStringLiteral("ride"), 11.5564, 104.9282, 11.5564 + 5 / 111.195,
                                  104.9282, {.vehicle = QStringLiteral("motorcycle")});
    EXPECT_EQ(q.meters, 6500);
    EXPECT_EQ(q.minutes, 20);
    EXPECT_EQ(q.cents, 253);
    EXPECT_EQ(q.card, QStringLiteral("mivo-kh-1"));
    EXPECT_TRUE(q.checksOut());

    const Json j = q.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    // JSON key order is fixed, which the CLI test's output prefix check also depends on.
    EXPECT_EQ(keys, (std::vector<std::string>{"card", "kind", "vehicle", "meters", "minutes",
                                              "hours", "cents", "proof", "routed"}));
    EXPECT_EQ(TripQuote::fromJson(j), q);

    TripQuote edited = q;
    edited.cents = 252;
    TripQuote otherVehicle = q;
    otherVehicle.vehicle = QStringLiteral("car");
    otherVehicle.cents = 455;
    TripQuote unknownCard = q;
    unknownCard.card = QStringLiteral("mivo-kh-9");
    TripQuote rerouted = q;
    rerouted.routed = true;
    // The proof covers card, vehicle and cents. A changed price fails, and so does a different
    // vehicle, even with its own correct price, and an unknown card. routed is not in the proof
    // body, so flipping it still passes.
    EXPECT_FALSE(edited.checksOut());
    EXPECT_FALSE(otherVehicle.checksOut());
    EXPECT_FALSE(unknownCard.checksOut());
    EXPECT_TRUE(rerouted.checksOut());
}

// minCents of 75 lifts a trip of a few metres to 75 cents. Saving writes the active card into the
// snapshot. After the reset the quote fails its check because its card is unknown, and applying
// the saved snapshot adopts that card again.
TEST_F(Pricing, AdoptedCardSurvivesSnapshotRoundTrip) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mivo.prefs"));
    RateCard served = card;
    served.id = QStringLiteral("mivo-kh-2");
    served.minCents = 75;
    RateCard::adopt(served);
    const TripQuote q = priceTrip(QStringLiteral("ride"), 11.5564, 104.9282, 11.5565, 104.9282,
                                  {.vehicle = QStringLiteral("bicycle")});
    EXPECT_EQ(q.cents, 75);
    {
        MivoState state(PrefsVault(QStringLiteral("mivo.state"), file));
        state.save();
    }
    RateCard::resetRegistry();
    EXPECT_FALSE(q.checksOut());
    MivoState restored(PrefsVault(QStringLiteral("mivo.state"), file));
    restored.applySnapshotText(restored.vault.read());
    EXPECT_EQ(RateCard::active(), served);
    EXPECT_TRUE(q.checksOut());
}

TEST_F(Pricing, PostedLimits) {
    using L = std::optional<std::int64_t>;
    // Limits are still found for spelling variants and for different letter case. The bool asks
    // for the in-town limit, and a bicycle has no limit at all.
    const std::tuple<const char*, bool, L> cases[] = {
        {"Motorcycle Trailer", false, 40},
        {"Motorcycle Trailer", true, 30},
        {"Moto-Trailer", false, 40},
        {"Moto-Trailer", true, 30},
        {"car", true, 40},
        {"tuk tuk", true, 30},
        {"van6", false, 80},
        {"MOTO", false, 60},
        {"boat", true, 0},
        {"Bi-cycle", false, std::nullopt},
        {"ambulance", false, 80},
        {"remorque", false, 40},
    };
    for (const auto& [vehicle, inTown, limit] : cases)
        EXPECT_EQ(RateCard::postedLimitKmh(QString::fromUtf8(vehicle), inTown), limit) << vehicle;
}

TEST_F(Pricing, DriverBonusAndCompanyTip) {
    const QString ride = QStringLiteral("ride");
    const QString moto = QStringLiteral("motorcycle");
    // The first argument decides eligibility: 14 earns a bonus, while 10 and 18 do not. Rent-self
    // and a boat also get none.
    EXPECT_EQ(card.driverBonusCents(10, ride, 6000, moto), 0);
    EXPECT_EQ(card.driverBonusCents(14, ride, 6000, moto), 12);
    EXPECT_EQ(card.driverBonusCents(18, ride, 6000, moto), 0);
    EXPECT_EQ(card.driverBonusCents(14, QStringLiteral("rent-self"), 6000, moto), 0);
    EXPECT_EQ(card.driverBonusCents(14, ride, 6000, QStringLiteral("boat")), 0);
    // No limit for bicycles: only the average time counts. perMin 3 × 0.7 → 2.
    EXPECT_EQ(card.driverBonusCents(1, ride, 6000, QStringLiteral("bicycle")), 34);

    // The company tip also depends on the fare: 253 cents at 14 earns 2, while 89 cents earns
    // nothing.
    EXPECT_EQ(card.companyFastTipCents(14, 253, ride, 6000, moto), 2);
    EXPECT_EQ(card.companyFastTipCents(14, 89, ride, 6000, moto), 0);
    EXPECT_EQ(card.companyFastTipCents(10, 253, ride, 6000, moto), 0);
}

TEST(ReplyTime, Functions) {
    // No samples gives nullopt; 61 / 3 comes out as 20.
    EXPECT_EQ(averageSeconds({}), std::nullopt);
    EXPECT_EQ(averageSeconds({10, 20, 31}), 20);

    const QDateTime nine = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::LocalTime);
    // At 9:00 the pairs (21, 8) and (21, 9) count as working, while (9, 8) and (8, 21) do not.
    EXPECT_TRUE(isWorkingHour(nine, 21, 8));
    EXPECT_TRUE(isWorkingHour(nine, 21, 9));
    EXPECT_FALSE(isWorkingHour(nine, 9, 8));
    EXPECT_FALSE(isWorkingHour(nine, 8, 21));

    // The delay is in whole seconds, truncated, so 90.999 s gives 90. A reply 500 ms before the
    // send counts as 0, but two seconds before gives nullopt. A send outside working hours also
    // gives nullopt.
    EXPECT_EQ(inHoursDelay(nine, 21, 8, nine.addMSecs(90'999)), 90);
    EXPECT_EQ(inHoursDelay(nine, 21, 8, nine.addMSecs(-500)), 0);
    EXPECT_EQ(inHoursDelay(nine, 21, 8, nine.addSecs(-2)), std::nullopt);
    EXPECT_EQ(inHoursDelay(nine, 21, 10, nine.addSecs(5)), std::nullopt);
}

} // namespace
