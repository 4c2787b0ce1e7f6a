/*
 * Tests PartnerTrust against a scripted HTTP fixture: refreshing the suspended-partner set and the
 * driver's own review and reports, filing safety reports signed in and signed out, consumer
 * reports, and the shared trip text. TrustRig builds a MivoState on a temporary prefs file with
 * its api aimed at the fixture; its helpers sign in, book a ride and run the match, list suspended
 * ids, or file a report and wait for the result. Routes are set on the fixture before each call,
 * and requestsTo shows what was sent.
 */
#include "support/await_task.h"
#include "support/http_fixture.h"

#include "model/state.h"
#include "rides/partner_trust.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TrustRig : ::testing::Test {
    QTemporaryDir dir;
    HttpFixture service;
    // Declared after dir and service so both exist when the prefs path is built, since members are
    // constructed in declaration order.
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("mivo.prefs")))};

    // Every service call in these tests lands on the fixture.
    TrustRig() { state.api = AuthApi(service.baseUrl()); }
    void signIn() {
        state.session = Session{QStringLiteral("u1"), QStringLiteral("email"),
                                QStringLiteral("Dara"), QString(), QStringLiteral("tok")};
    }
    // Books a ride whose vehicle id is the given kind, then runs the match so state.partner comes
    // from that kind.
    void ride(const char* vehicle) {
        Booking b;
        b.kind = BookKind::ride;
        b.title = QString::fromLatin1(vehicle);
        b.vehicleId = QString::fromLatin1(vehicle);
        b.amountUsd = 3;
        state.setBooking(b);
        state.syncRideMatch();
    }
    // Lists the ids in the set's own order; tests compare that order directly.
    QStringList suspended() const {
        QStringList ids;
        for (const auto& entry : state.suspendedPartnerIds)
            ids.append(entry.first);
        return ids;
    }
    // Files a safety report on the current partner and blocks for its result.
    bool report(const char* category) {
        return awaitTask(PartnerTrust::fileSafetyReport(state, QString::fromLatin1(category)));
    }
};

// A safety report about the own staff id, used as a report already held locally that the refresh
// must merge.
PlatformReport reportNamed(const char* id, const char* status) {
    return PlatformReport{QString::fromLatin1(id),
                          QStringLiteral("safety"),
                          QStringLiteral("violence"),
                          QStringLiteral("MIVO-ME-1"),
                          QString::fromLatin1(status),
                          QString(),
                          QString()};
}

DriverProfile ownBicycle() {
    DriverProfile p;
    p.legalName = QStringLiteral("Me");
    p.vehicleKind = QStringLiteral("bicycle");
    p.independentPartner = true;
    p.trained = true;
    p.staffId = QStringLiteral("MIVO-ME-1");
    return p;
}

TEST_F(TrustRig, RefreshTakesSuspensionsAsTextsAndMergesReports) {
    signIn();
    state.driver = ownBicycle();
    state.driving = true;
    state.reports = {reportNamed("rs_1", "received")};
    service.route("GET", "/v1/suspended", HttpAnswer::json(200, R"({"staffIds":["p_moto",7]})"));
    service.route("GET", "/v1/driver/status",
                  HttpAnswer::json(200, R"({"review":"none","suspended":true,"reports":[)"
                                        R"({"id":"rs_1","kind":"safety","category":"violence",)"
                                        R"("subjectId":"MIVO-ME-1","status":"upheld"},7,)"
                                        R"({"id":"rs_2","kind":"safety","category":"harassment",)"
                                        R"("subjectId":"MIVO-ME-1","status":"received"}]})"));
    // Wraps refreshTrust in a Task<bool> so awaitTask can run it to completion.
    awaitTask([](MivoState& s) -> QCoro::Task<bool> {
        co_await PartnerTrust::refreshTrust(s);
        co_return true;
    }(state));
    // Non-string staff ids are kept as text, so 7 becomes "7"; in the reports array the bare 7 is
    // skipped, rs_1's status moves from received to upheld, and rs_2 is added after it.
    EXPECT_EQ(suspended(), (QStringList{QStringLiteral("p_moto"), QStringLiteral("7")}));
    // Review "none" leaves the profile as it was; the reports still merge.
    EXPECT_FALSE(state.driver->suspended);
    EXPECT_TRUE(state.driving);
    ASSERT_EQ(state.reports.size(), 2u);
    EXPECT_EQ(state.reports[0].status, QStringLiteral("upheld"));
    EXPECT_EQ(state.reports[1].id, QStringLiteral("rs_2"));
    // The driver status is asked for once and carries the session token.
    const auto auth = service.requestsTo("GET", "/v1/driver/status");
    ASSERT_EQ(auth.size(), 1);
    EXPECT_EQ(auth[0].header("authorization"), "Bearer tok");

    // A review suspends the profile and stops driving; an answer without
    // "staffIds" keeps the set.
    service.route("GET", "/v1/suspended", HttpAnswer::json(200, R"({"other":[]})"));
    service.route("GET", "/v1/driver/status",
                  HttpAnswer::json(200, R"({"review":"suspended","note":"Two reports",)"
                                        R"("suspended":true,"reports":[]})"));
    awaitTask([](MivoState& s) -> QCoro::Task<bool> {
        co_await PartnerTrust::refreshTrust(s);
        co_return true;
    }(state));
    // The two ids from the first refresh remain.
    EXPECT_EQ(suspended().size(), 2);
    EXPECT_TRUE(state.driver->suspended);
    EXPECT_EQ(state.driver->review, QStringLiteral("suspended"));
    EXPECT_EQ(state.driver->reviewNote, QStringLiteral("Two reports"));
    EXPECT_FALSE(state.driving);
}

// No route is set for the suspended fetch, so the refresh gets no usable answer and the locally
// set p_car stays the only suspended id.
TEST_F(TrustRig, RefreshFailuresChangeNothing) {
    state.suspendedPartnerIds.set(QStringLiteral("p_car"), true);
    awaitTask([](MivoState& s) -> QCoro::Task<bool> {
        co_await PartnerTrust::refreshTrust(s);
        co_return true;
    }(state));
    EXPECT_EQ(suspended(), QStringList{QStringLiteral("p_car")});
    // Signed out: the driver status is never asked for.
    EXPECT_TRUE(service.requestsTo("GET", "/v1/driver/status").isEmpty());
}

// Signed out, a safety report is kept locally: the partner joins the suspended set, the report
// gets local id r_1 with status suspended, and the ride is rematched to another partner. The next
// report is r_2, and nothing reaches the service.
TEST_F(TrustRig, SignedOutReportSuspendsHereAndMatchesTheNextPartner) {
    ride("car");
    ASSERT_EQ(state.partner->subjectId, QStringLiteral("p_car"));
    EXPECT_TRUE(report("violence"));
    EXPECT_TRUE(suspended().contains(QStringLiteral("p_car")));
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_EQ(state.reports[0].id, QStringLiteral("r_1"));
    EXPECT_EQ(state.reports[0].status, QStringLiteral("suspended"));
    EXPECT_EQ(state.reports[0].category, QStringLiteral("violence"));
    ASSERT_TRUE(state.partner);
    EXPECT_NE(state.partner->subjectId, QStringLiteral("p_car"));
    EXPECT_TRUE(report("harassment"));
    EXPECT_EQ(state.reports[1].id, QStringLiteral("r_2"));
    EXPECT_TRUE(service.requests().isEmpty());
    // Not a safety category: nothing happens.
    EXPECT_FALSE(report("rudeness"));
    EXPECT_EQ(state.reports.size(), 2u);
}

TEST_F(TrustRig, SignedInReportTakesTheServiceIdOrRecordsNothing) {
    signIn();
    ride("car");
    service.route("POST", "/v1/report", HttpAnswer::json(500, R"({"error":"failed"})"));
    // Signed in, the report is posted; when the post fails nothing local changes, neither the
    // report list, the suspended set nor the matched partner.
    EXPECT_FALSE(report("intoxication"));
    EXPECT_TRUE(state.reports.empty());
    EXPECT_TRUE(suspended().isEmpty());
    EXPECT_EQ(state.partner->subjectId, QStringLiteral("p_car"));

    service.route("POST", "/v1/report",
                  HttpAnswer::json(200, R"({"id":"rs_9","status":"received"})"));
    EXPECT_TRUE(report("intoxication"));
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_EQ(state.reports[0].id, QStringLiteral("rs_9"));
    EXPECT_EQ(state.reports[0].status, QStringLiteral("received"));
    const auto posts = service.requestsTo("POST", "/v1/report");
    ASSERT_EQ(posts.size(), 2);
    // The second post names the category and the current partner's subject id, and its reply's id
    // and status are recorded.
    EXPECT_EQ(parseJson(posts[1].body),
              Json::parse(R"({"category":"intoxication","subjectId":"p_car"})"));
}

// When the matched partner is the user's own profile, reporting it suspends that profile and turns
// driving off.
TEST_F(TrustRig, ReportingOnesOwnProfileStopsDriving) {
    state.driver = ownBicycle();
    state.driving = true;
    ride("bicycle");
    ASSERT_EQ(state.partner->subjectId, QStringLiteral("MIVO-ME-1"));
    EXPECT_TRUE(report("violence"));
    EXPECT_TRUE(state.driver->suspended);
    EXPECT_FALSE(state.driving);
}

TEST_F(TrustRig, ConsumerReportsNeedASubject) {
    // A blank subject files nothing; a real one stores a consumer report with status recorded and
    // the note trimmed.
    PartnerTrust::fileConsumerReport(state, QStringLiteral("  "), QStringLiteral("cold soup"));
    EXPECT_TRUE(state.reports.empty());
    PartnerTrust::fileConsumerReport(state, QStringLiteral("b_1"), QStringLiteral("  cold soup "));
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_EQ(state.reports[0].kind, QStringLiteral("consumer"));
    EXPECT_EQ(state.reports[0].status, QStringLiteral("recorded"));
    EXPECT_EQ(state.reports[0].note, QStringLiteral("cold soup"));
}

TEST_F(TrustRig, SharedTripNamesThePartnerAndTheRecipient) {
    ride("motorcycle");
    // The shared text starts with the matched partner and ends with the recipient line, with the
    // city line for this state in between.
    const QString text = awaitTask(PartnerTrust::shareTrip(state, QStringLiteral("family"), 1));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Mivo live trip p_moto\nDriver: Sok Dara")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nFor: family")));
    EXPECT_TRUE(text.contains(QStringLiteral("City: Phnom Penh")));
}

} // namespace
