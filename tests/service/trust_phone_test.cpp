/*
 * Tests the service's reporting, driver status, suspension, phone directory and care crew
 * endpoints against a real process with its own database. Each test signs in fresh key accounts
 * through the fixture and changes server state with the admin command between HTTP calls.
 * Successful calls go through AuthApi, whose coroutines QCoro::waitFor runs to completion.
 * Refusals go through the fixture's raw get and post, so status codes and error codes can be
 * checked. Several tables of refused bodies are posted in order against one service, and some
 * cases depend on what earlier posts stored.
 */
#include "service/service_fixture.h"

#include "identity/auth_api.h"
#include "identity/device_key.h"
#include "model/json_read.h"
#include "model/records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

Json report(const char* category, const char* subject) {
    Json body = Json::object();
    body["category"] = category;
    body["subjectId"] = subject;
    return body;
}

// Builds an announcement without any signature fields, which the service must refuse.
Json here(const QString& endpoint, const QString& addr) {
    Json body = Json::object();
    body["endpoint"] = toStd(endpoint);
    body["addr"] = toStd(addr);
    return body;
}

QString tokenOf(const Json& signedIn) {
    return toQ(signedIn["token"].get<std::string>());
}

} // namespace

TEST(ServiceTrust, ReportsReachTheReportedPartner) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    const Json rider = service.signInWithNewKey(QStringLiteral("Rider"));
    const Json driver = service.signInWithNewKey(QStringLiteral("Driver"));
    const Json filed = QCoro::waitFor(
        api.post(QStringLiteral("/v1/report"), report("violence", "p_moto"), tokenOf(rider)));
    EXPECT_EQ(filed["status"], "received");
    EXPECT_FALSE(jread::textOr(filed, "id", QString()).isEmpty());

    const Json before =
        QCoro::waitFor(api.get(QStringLiteral("/v1/driver/status"), tokenOf(driver)));
    // Before any admin action, a driver's status shows no review, no suspension and no reports.
    EXPECT_EQ(before["review"], "none");
    EXPECT_EQ(before["suspended"], false);
    EXPECT_EQ(before["reports"], Json::array());

    const QString driverId = toQ(driver["id"].get<std::string>());
    // Linking the driver account to p_moto is what brings the report filed against p_moto into its
    // status below.
    EXPECT_EQ(service.admin({QStringLiteral("driver"), driverId, QStringLiteral("p_moto")}).first,
              0);
    EXPECT_EQ(service
                  .admin({QStringLiteral("review"), driverId, QStringLiteral("rejected"),
                          QStringLiteral("Licence photo unreadable")})
                  .first,
              0);
    EXPECT_EQ(service.admin({QStringLiteral("suspend"), QStringLiteral("p_moto")}).first, 0);
    // The admin command exits with 1 for an account the database does not have.
    EXPECT_EQ(
        service
            .admin({QStringLiteral("driver"), QStringLiteral("key:nobody"), QStringLiteral("p_x")})
            .first,
        1);

    const Json status =
        QCoro::waitFor(api.get(QStringLiteral("/v1/driver/status"), tokenOf(driver)));
    EXPECT_EQ(status["review"], "rejected");
    EXPECT_EQ(status["note"], "Licence photo unreadable");
    EXPECT_EQ(status["suspended"], true);
    ASSERT_EQ(status["reports"].size(), 1u);
    const auto received = PlatformReport::fromJson(status["reports"][0]);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->id, toQ(filed["id"].get<std::string>()));
    EXPECT_EQ(received->category, QStringLiteral("violence"));
    EXPECT_EQ(received->subjectId, QStringLiteral("p_moto"));

    // The suspended list is read without a token and lists staff ids, not accounts.
    EXPECT_EQ(QCoro::waitFor(api.get(QStringLiteral("/v1/suspended")))["staffIds"],
              Json::parse(R"(["p_moto"])"));
    EXPECT_EQ(service.admin({QStringLiteral("unsuspend"), QStringLiteral("p_moto")}).first, 0);
    // Unsuspending something that is not suspended exits with 1, so a second unsuspend shows the
    // first one took effect.
    EXPECT_EQ(service.admin({QStringLiteral("unsuspend"), QStringLiteral("p_moto")}).first, 1);
    EXPECT_EQ(service.get(QStringLiteral("/v1/suspended")).json["staffIds"], Json::array());
}

TEST(ServiceTrust, ReportRefusals) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const QString token = tokenOf(service.signInWithNewKey());
    const struct {
        Json body;
        QString token;
        int status;
        const char* code;
    } cases[] = {
        {report("violence", "p_car"), QString(), 401, "unauthorized"},
        {report("rudeness", "p_car"), token, 400, "report_invalid"},
        {report("harassment", "  "), token, 400, "report_invalid"},
        {Json::parse(R"({"category": "intoxication", "subjectId": 7})"), token, 400,
         "report_invalid"},
        {Json::parse(R"({"subjectId": "p_car"})"), token, 400, "report_invalid"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = service.post(QStringLiteral("/v1/report"), c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.body.dump();
        EXPECT_EQ(reply.error(), QString::fromLatin1(c.code)) << c.body.dump();
    }
    // Driver status also needs a signed-in token.
    EXPECT_EQ(service.get(QStringLiteral("/v1/driver/status")).status, 401);
}

TEST(ServicePhone, AnnouncedNumbersAreFoundByIdHandleAndName) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    const Json dara = service.signInWithNewKey(QStringLiteral("Dara Chan"));
    const Json sok = service.signInWithNewKey(QStringLiteral("Sok"));
    const QString daraEndpoint = toQ(dara["endpoint"].get<std::string>());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each announcement is signed by the account's device key and stamped with a time; the second,
    // one second later, replaces the first address.
    QCoro::waitFor(api.post(QStringLiteral("/v1/phone/here"),
                            signedHere(dara, QStringLiteral("QUREUg=="), now), tokenOf(dara)));
    // A later proven announcement moves the address.
    QCoro::waitFor(api.post(QStringLiteral("/v1/phone/here"),
                            signedHere(dara, QStringLiteral("TkVX"), now + 1), tokenOf(dara)));
    const auto find = [&](const QString& q) {
        // Percent-encoding keeps the space in the name query intact in the URL.
        return QCoro::waitFor(api.get(QStringLiteral("/v1/phone/find?q=") +
                                          QString::fromLatin1(QUrl::toPercentEncoding(q)),
                                      tokenOf(sok)))["matches"];
    };
    // A match holds exactly endpoint, addr and name, and addr is the latest announced address.
    Json expected = Json::array();
    expected.push_back(Json::object());
    expected[0]["endpoint"] = toStd(daraEndpoint);
    expected[0]["addr"] = "TkVX";
    expected[0]["name"] = "Dara Chan";
    EXPECT_EQ(find(daraEndpoint), expected);
    EXPECT_EQ(find(toQ(dara["handle"].get<std::string>())), expected);
    // Names match as case-insensitive substrings ("dara c", "ARA"), while a one-letter query, an
    // upper-cased endpoint and an empty query find nothing.
    EXPECT_EQ(find(QStringLiteral("dara c")), expected);
    EXPECT_EQ(find(QStringLiteral("ARA")), expected);
    EXPECT_EQ(find(QStringLiteral("D")), Json::array());
    EXPECT_EQ(find(daraEndpoint.toUpper()), Json::array());
    EXPECT_EQ(find(QString()), Json::array());
}

TEST(ServicePhone, ACareSiteAnswersWithTheCrewTheOperatorNamed) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    const Json crew = service.signInWithNewKey(QStringLiteral("Calmette crew"));
    const Json caller = service.signInWithNewKey(QStringLiteral("Sok"));
    const QString crewEndpoint = toQ(crew["endpoint"].get<std::string>());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QCoro::waitFor(api.post(QStringLiteral("/v1/phone/here"),
                            signedHere(crew, QStringLiteral("Q1JFVw=="), now), tokenOf(crew)));
    const auto crewOf = [&](const char* site) {
        return service.get(QStringLiteral("/v1/care/crew?site=") + QString::fromLatin1(site),
                           tokenOf(caller));
    };
    // None named yet; then only the named endpoint answers, and only for its site.
    EXPECT_EQ(crewOf("calmette").json["matches"], Json::array());
    EXPECT_EQ(service
                  .admin({QStringLiteral("crew"), QStringLiteral("calmette"),
                          QStringLiteral("not-an-endpoint")})
                  .first,
              1);
    EXPECT_EQ(
        service.admin({QStringLiteral("crew"), QStringLiteral("calmette"), crewEndpoint}).first, 0);
    // The named crew answers with the address from its own latest announcement and its display
    // name.
    const Json matches = crewOf("calmette").json["matches"];
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["endpoint"], toStd(crewEndpoint));
    EXPECT_EQ(matches[0]["addr"], "Q1JFVw==");
    EXPECT_EQ(matches[0]["name"], "Calmette crew");
    EXPECT_EQ(crewOf("kossamak").json["matches"], Json::array());
    // A site name with a quote and comment marks matches nothing, so the site is compared as plain
    // text.
    EXPECT_EQ(crewOf("calmette'--").json["matches"], Json::array());
    EXPECT_EQ(service.get(QStringLiteral("/v1/care/crew?site=calmette")).status, 401);
    // Naming "-" as the crew clears the site again.
    EXPECT_EQ(
        service.admin({QStringLiteral("crew"), QStringLiteral("calmette"), QStringLiteral("-")})
            .first,
        0);
    EXPECT_EQ(crewOf("calmette").json["matches"], Json::array());
}

TEST(ServicePhone, Refusals) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json owner = service.signInWithNewKey();
    const Json other = service.signInWithNewKey();
    const QString endpoint = toQ(owner["endpoint"].get<std::string>());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // This first announcement must succeed, because the replay case below posts it again.
    const Json announced = signedHere(owner, QStringLiteral("AA=="), now);
    EXPECT_EQ(service.post(QStringLiteral("/v1/phone/here"), announced, tokenOf(owner)).status,
              200);
    // The owner's endpoint under another key's signature.
    Json forged = signedHere(other, QStringLiteral("BB=="), now + 1);
    // A valid signature by the other account, with the endpoint field swapped for the owner's.
    forged["endpoint"] = toStd(endpoint);
    const struct {
        Json body;
        QString token;
        int status;
        const char* code;
    } cases[] = {
        {announced, QString(), 401, "unauthorized"},
        {announced, tokenOf(owner), 409, "announcement_replayed"},
        {signedHere(owner, QStringLiteral("BB=="), now + 1), tokenOf(other), 403,
         "signature_invalid"},
        {forged, tokenOf(other), 403, "signature_invalid"},
        {here(toQ(other["endpoint"].get<std::string>()), QStringLiteral("BB==")), tokenOf(other),
         403, "signature_invalid"},
        {signedHere(other, QStringLiteral("BB=="), now - 3600), tokenOf(other), 403,
         "announcement_stale"},
        {here(endpoint.left(51), QStringLiteral("AA==")), tokenOf(other), 400, "endpoint_invalid"},
        {here(endpoint.toUpper(), QStringLiteral("AA==")), tokenOf(other), 400, "endpoint_invalid"},
        {here(toQ(other["endpoint"].get<std::string>()), QString(4001, QLatin1Char('A'))),
         tokenOf(other), 400, "addr_invalid"},
        {Json::parse(R"({"endpoint": 5, "addr": "AA=="})"), tokenOf(other), 400,
         "endpoint_invalid"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = service.post(QStringLiteral("/v1/phone/here"), c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.code;
        EXPECT_EQ(reply.error(), QString::fromLatin1(c.code));
    }
    // A 4000-character address is accepted, so 4001 in the table is just past the limit.
    EXPECT_EQ(service
                  .post(QStringLiteral("/v1/phone/here"),
                        signedHere(other, QString(4000, QLatin1Char('A')), now), tokenOf(other))
                  .status,
              200);
    // Looking up numbers also needs a token.
    EXPECT_EQ(service.get(QStringLiteral("/v1/phone/find?q=") + endpoint).status, 401);
    // The owner's address was not moved by the refused announcements.
    EXPECT_EQ(service.get(QStringLiteral("/v1/phone/find?q=") + endpoint, tokenOf(other))
                  .json["matches"][0]["addr"],
              "AA==");
}
