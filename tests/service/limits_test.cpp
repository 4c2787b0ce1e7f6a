/*
 * Runs the service as its own process and checks how it meets malformed and hostile input. The
 * first test posts raw bodies to the login route and expects each refusal to carry both a status
 * and a short error code. The second writes text full of SQL fragments into every field it can
 * reach: account, ledger line, report, presence and admin commands. It then reads each one back
 * word for word and checks that the ledger still verifies.
 */
#include "service/service_fixture.h"

#include "identity/auth_api.h"
#include "model/json_read.h"

#include <QCoroTask>
#include <QDateTime>
#include <QUrl>
#include <gtest/gtest.h>

TEST(ServiceLimits, BodiesAndJson) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // 65,536 letters sit inside 13 bytes of JSON, so the body is 65,549 bytes in all, and it must
    // be refused as too large.
    const QByteArray big = "{\"email\": \"" + QByteArray(64 * 1024, 'a') + "\"}";
    // Cut-off JSON, an array and a bare string are all bad requests, so the route needs a whole
    // JSON object, not just valid JSON.
    const struct {
        QByteArray body;
        int status;
        const char* code;
    } cases[] = {
        {big, 413, "too_large"},          {"{\"email\": ", 400, "bad_request"},
        {"[1, 2]", 400, "bad_request"},   {"\"text\"", 400, "bad_request"},
        {"not json", 400, "bad_request"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = service.postRaw(QStringLiteral("/v1/auth/email/login"), c.body);
        // Only the first 40 bytes label a failure, so the big case does not flood the log.
        EXPECT_EQ(reply.status, c.status) << c.body.left(40).constData();
        EXPECT_EQ(reply.error(), QString::fromLatin1(c.code));
    }
    EXPECT_EQ(service.get(QStringLiteral("/v1/nothing")).status, 404);
}

TEST(ServiceLimits, InjectionTextsAreStoredAsTextAndChangeNothingElse) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    const QString evil =
        QStringLiteral("x'); DROP TABLE accounts; --\" OR 1=1 ; DELETE FROM ledger");
    const std::string e = toStd(evil);

    Json email = Json::object();
    email["email"] = "quote'@example.com";
    email["password"] = e;
    email["name"] = e;
    const Json made = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/email/register"), email));
    EXPECT_EQ(made["user"]["displayName"], e);
    Json wrongLogin = email;
    // An email shaped like an always-true condition must match no account and fail as bad
    // credentials.
    wrongLogin["email"] = "'OR'1'='1@example.com";
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/email/login"), wrongLogin).error(),
              QStringLiteral("credentials_invalid"));

    const Json me = service.signInWithNewKey(evil);
    const QString token = toQ(me["token"].get<std::string>());
    Json line = Json::object();
    line["id"] = e;
    line["kind"] = "cart";
    line["from"] = me["id"];
    line["to"] = e;
    line["cents"] = 100;
    line["feeCents"] = 5;
    line["tipCents"] = 0;
    line["memo"] = e;
    EXPECT_EQ(QCoro::waitFor(api.post(QStringLiteral("/v1/ledger"), line, token))["ok"], true);
    Json report = Json::object();
    report["category"] = "harassment";
    report["subjectId"] = e;
    QCoro::waitFor(api.post(QStringLiteral("/v1/report"), report, token));
    QCoro::waitFor(api.post(QStringLiteral("/v1/phone/here"),
                            signedHere(me, evil, QDateTime::currentSecsSinceEpoch()), token));
    // The first member of the pair is the command's exit code; the second, read at the end, is its
    // output.
    EXPECT_EQ(service.admin({QStringLiteral("suspend"), evil}).first, 0);
    EXPECT_EQ(
        service.admin({QStringLiteral("driver"), toQ(me["id"].get<std::string>()), evil}).first, 0);

    // Everything is still there, word for word.
    const Json found = QCoro::waitFor(api.get(
        QStringLiteral("/v1/phone/find?q=") + QString::fromLatin1(QUrl::toPercentEncoding(evil)),
        token))["matches"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["addr"], e);
    EXPECT_EQ(found[0]["name"], e);
    const Json status = QCoro::waitFor(api.get(QStringLiteral("/v1/driver/status"), token));
    ASSERT_EQ(status["reports"].size(), 1u);
    EXPECT_EQ(status["reports"][0]["subjectId"], e);
    EXPECT_EQ(status["suspended"], true);
    EXPECT_EQ(service.get(QStringLiteral("/v1/suspended")).json["staffIds"][0], e);
    const Json again = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/email/login"), email));
    EXPECT_EQ(again["user"]["id"], made["user"]["id"]);
    // One ledger line was written, so verification reports ok with a count of 1.
    EXPECT_TRUE(service.admin({QStringLiteral("verify-ledger")})
                    .second.startsWith(QStringLiteral("ok 1 ")));
}
