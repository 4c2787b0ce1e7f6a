/*
 * Tests the road-route client against a canned local HTTP server: which replies become a RoadRoute
 * and which give nothing, the exact POST it sends, the traffic-minutes shortcut, and the model
 * that asks for minutes when first shown. The CardService fixture also covers fetching a rate card
 * and adopting it through MivoState. Each test points the code at CannedHttp's url, or at the
 * environment variable the fixture sets, and runs the coroutine to completion with QCoro::waitFor,
 * so results are checked synchronously. A short time limit keeps the silent-server cases fast.
 */
#include "canned_http.h"

#include "model/state.h"
#include "rides/rate_fetch.h"
#include "rides/road_route.h"
#include "rides/route_quote.h"
#include "rides/traffic_minutes_model.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Short enough that a silent server costs a fraction of a second.
constexpr int kShortLimitMs = 150;

// Destination for every route here; the request-shape checks expect these coordinates in the dest
// fields, or in the origin fields once state.fix is set to it.
const TripFix kSiemReap{13.3633, 103.8564};

// Runs one roadRoute from kDefaultFix to kSiemReap against the given server and blocks until it
// finishes; the empty default token means no authorization header is sent, as RequestShape checks.
std::optional<RoadRoute> routeFrom(CannedHttp& server, const QString& token = QString(),
                                   const QString& mode = QStringLiteral("DRIVE")) {
    return QCoro::waitFor(
        roadRoute(kDefaultFix, kSiemReap, token, mode, server.url(), kShortLimitMs));
}

TEST(RoadRoute, Answers) {
    struct Case {
        int status;
        const char* body;
        bool silent;
        std::optional<RoadRoute> route;
    };
    // Each row gives one canned reply and the expected result: minutes must be a positive JSON
    // integer and the status exactly 200, else nothing. A distanceMeters that is missing, negative
    // or fractional reads as 0 instead of failing the route, so {"minutes":12,"distanceMeters":-5}
    // gives RoadRoute{12, 0} while "minutes":12.0 or "12" gives nothing, as does a silent server
    // once the limit runs out.
    const Case cases[] = {
        {200, R"({"minutes":12,"distanceMeters":7000})", false, RoadRoute{12, 7000}},
        {200, R"({"minutes":12})", false, RoadRoute{12, 0}},
        {200, R"({"minutes":12,"distanceMeters":-5})", false, RoadRoute{12, 0}},
        {200, R"({"minutes":12,"distanceMeters":7000.5})", false, RoadRoute{12, 0}},
        {200, R"({"minutes":0,"distanceMeters":7000})", false, std::nullopt},
        {200, R"({"minutes":"12"})", false, std::nullopt},
        {200, R"({"minutes":12.0})", false, std::nullopt},
        {200, R"([12])", false, std::nullopt},
        {200, "minutes: 12", false, std::nullopt},
        {500, R"({"minutes":12})", false, std::nullopt},
        {201, R"({"minutes":12})", false, std::nullopt},
        {200, R"({"minutes":12})", true, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh server per row, so no earlier answer or recorded request leaks into the next
        // case.
        CannedHttp server;
        server.answer(c.status, c.body);
        server.silent = c.silent;
        EXPECT_EQ(routeFrom(server), c.route) << c.status << " " << c.body;
    }
}

TEST(RoadRoute, NoServiceIsNone) {
    QString url;
    {
        // The server is gone when this block ends, and the test expects no route, not a hang, from
        // its stale url.
        CannedHttp gone;
        url = gone.url();
    }
    EXPECT_EQ(QCoro::waitFor(roadRoute(kDefaultFix, kSiemReap, QString(), QStringLiteral("DRIVE"),
                                       url, kShortLimitMs)),
              std::nullopt);
}

TEST(RoadRoute, RequestShape) {
    CannedHttp server;
    server.answer(200, R"({"minutes":3})");
    // The first call sends a token and upper-case WALK; the second sends no token and lower-case
    // walk, which is not passed through: that request carries DRIVE.
    routeFrom(server, QStringLiteral("tok"), QStringLiteral("WALK"));
    routeFrom(server, QString(), QStringLiteral("walk"));
    ASSERT_EQ(server.requests.size(), 2);
    const auto& walk = server.requests[0];
    EXPECT_EQ(walk.method, "POST");
    EXPECT_EQ(walk.path, "/v1/route");
    EXPECT_EQ(walk.header("authorization"), "Bearer tok");
    EXPECT_EQ(walk.header("content-type"), "application/json");
    // The comparison is byte for byte, so key order and the plain decimal form of each coordinate
    // are part of the expected request.
    EXPECT_EQ(walk.body, R"({"originLat":11.5564,"originLng":104.9282,"destLat":13.3633,)"
                         R"("destLng":103.8564,"mode":"WALK"})");
    EXPECT_FALSE(server.requests[1].hasHeader("authorization"));
    EXPECT_TRUE(server.requests[1].body.endsWith(R"("mode":"DRIVE"})"));
}

// trafficMinutes takes no mode, always asks for a DRIVE route and returns only its minutes; the
// distance is dropped.
TEST(RoadRoute, TrafficMinutes) {
    CannedHttp server;
    server.answer(200, R"({"minutes":17,"distanceMeters":9000})");
    EXPECT_EQ(QCoro::waitFor(
                  trafficMinutes(kDefaultFix, kSiemReap, QString(), server.url(), kShortLimitMs)),
              17);
    EXPECT_TRUE(server.requests[0].body.endsWith(R"("mode":"DRIVE"})"));
}

TEST(TrafficMinutesModel, AsksOnceAndShowsWhileShown) {
    CannedHttp server;
    server.answer(200, R"({"minutes":9})");
    auto format = [](std::int64_t m) { return QString::number(m) + QStringLiteral(" min"); };

    TrafficMinutesModel shown(kDefaultFix, kSiemReap, format, QString());
    shown.baseUrl = server.url();
    QSignalSpy answered(&shown, &TrafficMinutesModel::answered);
    // Show, hide, show before the reply lands must still send exactly one request, and the text is
    // set because the model is shown when the answer arrives.
    shown.show();
    shown.hide();
    shown.show();
    ASSERT_TRUE(answered.wait());
    EXPECT_EQ(shown.text(), QStringLiteral("9 min"));
    EXPECT_EQ(server.requests.size(), 1);

    // Shown then hidden before the reply: answered still fires, but the text stays empty because
    // the model is no longer shown when the answer comes.
    TrafficMinutesModel left(kDefaultFix, kSiemReap, format, QString());
    left.baseUrl = server.url();
    QSignalSpy leftAnswered(&left, &TrafficMinutesModel::answered);
    left.show();
    left.hide();
    ASSERT_TRUE(leftAnswered.wait());
    EXPECT_TRUE(left.text().isEmpty());
}

// A failing status still emits answered, so waiters are released, and the formatter's output never
// reaches the text.
TEST(TrafficMinutesModel, NoAnswerShowsNothing) {
    CannedHttp server;
    server.answer(500, "{}");
    TrafficMinutesModel model(
        kDefaultFix, kSiemReap, [](std::int64_t) { return QStringLiteral("x"); }, QString());
    model.baseUrl = server.url();
    QSignalSpy answered(&model, &TrafficMinutesModel::answered);
    model.show();
    ASSERT_TRUE(answered.wait());
    EXPECT_TRUE(model.text().isEmpty());
}

// Resets the RateCard registry around each test so the active card starts as the built-in one, and
// sets the service-address environment variable to the canned server for code that reads it;
// TearDown undoes both so later tests see neither.
class CardService : public ::testing::Test {
protected:
    void SetUp() override {
        RateCard::resetRegistry();
        qputenv("MIVO_API", server.url().toUtf8());
    }
    void TearDown() override {
        qunsetenv("MIVO_API");
        RateCard::resetRegistry();
    }
    // Serialises the built-in card with the given id and minCents 99, giving a complete card that
    // differs visibly from the built-in one.
    QByteArray cardText(const char* id) const {
        RateCard c = RateCard::builtIn();
        c.id = QString::fromLatin1(id);
        c.minCents = 99;
        return QByteArray::fromStdString(dumpJson(c.toJson()));
    }
    CannedHttp server;
    QTemporaryDir dir;
};

// Only a 200 reply with a whole card parses; the 500 row carries a valid card to show that the
// status alone rejects it, and an object holding only an id is refused. The fetch is a GET with no
// authorization header.
TEST_F(CardService, FetchReadsOnlyGoodCards) {
    server.answer(200, cardText("mivo-kh-2"));
    const auto card = QCoro::waitFor(fetchRateCard(server.url(), kShortLimitMs));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->minCents, 99);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "GET");
    EXPECT_EQ(server.requests[0].path, "/v1/card");
    EXPECT_FALSE(server.requests[0].hasHeader("authorization"));

    const std::pair<int, QByteArray> bad[] = {
        {500, cardText("mivo-kh-2")}, {200, "not json"}, {200, R"({"id":"x"})"}, {200, "[]"}};
    for (const auto& [status, body] : bad) {
        server.answer(status, body);
        EXPECT_FALSE(QCoro::waitFor(fetchRateCard(server.url(), kShortLimitMs))) << body.data();
    }
    server.silent = true;
    EXPECT_FALSE(QCoro::waitFor(fetchRateCard(server.url(), kShortLimitMs)));
}

// The first refresh brings a card whose id the registry already knows, so the active card stays
// built-in and no change is signalled; an id-only body fails to parse; a card with a new id
// becomes active with exactly one changed signal, and the earlier id stays known.
TEST_F(CardService, RefreshAdoptsOnlyAnotherId) {
    MivoState state(PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs")));
    QSignalSpy changed(&state, &MivoState::changed);

    server.answer(200, cardText("mivo-kh-1"));
    QCoro::waitFor(state._refreshRateCard());
    EXPECT_EQ(RateCard::active(), RateCard::builtIn());
    EXPECT_EQ(changed.size(), 0);

    server.answer(200, "{\"id\":\"mivo-kh-3\"}");
    QCoro::waitFor(state._refreshRateCard());
    EXPECT_EQ(RateCard::active(), RateCard::builtIn());

    server.answer(200, cardText("mivo-kh-2"));
    QCoro::waitFor(state._refreshRateCard());
    EXPECT_EQ(RateCard::active().id, QStringLiteral("mivo-kh-2"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(RateCard::known(QStringLiteral("mivo-kh-1")));
}

// _roadTo takes its origin from state.fix and its destination from the named city, and sends the
// session token as a bearer header; compared with RequestShape, origin and destination are
// swapped.
TEST_F(CardService, RoadToCityCarriesSessionToken) {
    MivoState state(PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs")));
    state.session = Session{QStringLiteral("u1"), QStringLiteral("email"), QString(), QString(),
                            QStringLiteral("tok")};
    state.fix = kSiemReap;
    server.answer(200, R"({"minutes":40,"distanceMeters":12000})");
    EXPECT_EQ(QCoro::waitFor(_roadTo(state, QStringLiteral("phnom_penh"))), (RoadRoute{40, 12000}));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(server.requests[0].body, R"({"originLat":13.3633,"originLng":103.8564,)"
                                       R"("destLat":11.5564,"destLng":104.9282,"mode":"DRIVE"})");
}

} // namespace
