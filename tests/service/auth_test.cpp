/*
 * Starts the auth service as its own process for each test through ServiceProcess and checks the
 * email, session, WhatsApp, device-key and unconfigured sign-in routes. Successful calls go
 * through the app's AuthApi, awaited with QCoro::waitFor, so the client's reply parsing is
 * exercised too. Refusals go through service.post or get, whose HttpReply gives status, raw body,
 * parsed json and the error code. Each test checks started() before its first call, so a service
 * that fails to start stops that test at once.
 */
#include "service/service_fixture.h"

#include "identity/auth_api.h"
#include "identity/device_key.h"
#include "model/json_read.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

// Always includes name, empty by default, matching the body the sign-in screen posts.
Json emailBody(const std::string& email, const std::string& password,
               const std::string& name = "") {
    Json body = Json::object();
    body["email"] = email;
    body["password"] = password;
    body["name"] = name;
    return body;
}

// Only the error code of a login reply, for tests that compare refusals.
QString codeOf(const ServiceProcess& service, const Json& body) {
    return service.post(QStringLiteral("/v1/auth/email/login"), body).error();
}

} // namespace

TEST(ServiceEmail, RegisterAndLoginThroughTheAppsClient) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    // The address is sent with spaces and capitals; the later login with the trimmed lowercase
    // form finds the same account id.
    const Json made =
        QCoro::waitFor(api.post(QStringLiteral("/v1/auth/email/register"),
                                emailBody(" Dara@Example.com ", "long enough", "Dara")));
    EXPECT_EQ(made["user"]["method"], "email");
    EXPECT_EQ(made["user"]["displayName"], "Dara");
    EXPECT_EQ(made["user"]["handle"].get<std::string>().size(), 8u);
    EXPECT_EQ(made["token"].get<std::string>().size(), 43u);

    const Json again = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/email/login"),
                                               emailBody("dara@example.com", "long enough")));
    EXPECT_EQ(again["user"]["id"], made["user"]["id"]);
    // Each login issues a new token for the same user.
    EXPECT_NE(again["token"], made["token"]);
    // A wrong password and an unknown address read the same.
    const HttpReply wrong = service.post(QStringLiteral("/v1/auth/email/login"),
                                         emailBody("dara@example.com", "not right!"));
    const HttpReply nobody = service.post(QStringLiteral("/v1/auth/email/login"),
                                          emailBody("nobody@example.com", "not right!"));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.status, nobody.status);
    EXPECT_EQ(wrong.body, nobody.body);
    EXPECT_EQ(wrong.error(), QStringLiteral("credentials_invalid"));
}

// The first registration takes an address so the last case can collide with it.
TEST(ServiceEmail, RegisterRefusals) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    QCoro::waitFor(api.post(QStringLiteral("/v1/auth/email/register"),
                            emailBody("taken@example.com", "12345678")));
    const struct {
        Json body;
        const char* code;
    } cases[] = {
        {emailBody("no-at-sign.example.com", "12345678"), "email_invalid"},
        {emailBody("two@@example.com", "12345678"), "email_invalid"},
        {emailBody("a b@example.com", "12345678"), "email_invalid"},
        {emailBody("nodot@example", "12345678"), "email_invalid"},
        {Json::parse(R"({"email": 5, "password": "12345678"})"), "email_invalid"},
        {emailBody("short@example.com", "1234567"), "password_short"},
        {Json::parse(R"({"email": "x@example.com"})"), "password_short"},
        {emailBody("TAKEN@example.com", "12345678"), "email_taken"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service.post(QStringLiteral("/v1/auth/email/register"), c.body).error(),
                  QString::fromLatin1(c.code))
            << c.body.dump();
}

// Five wrong passwords use up the account's tries; the sixth attempt is refused as rate limited
// even with the right password.
TEST(ServiceEmail, FailedLoginsAreLimitedPerAccount) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    QCoro::waitFor(api.post(QStringLiteral("/v1/auth/email/register"),
                            emailBody("sok@example.com", "right password")));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codeOf(service, emailBody("sok@example.com", "wrong password")),
                  QStringLiteral("credentials_invalid"));
    EXPECT_EQ(codeOf(service, emailBody("sok@example.com", "right password")),
              QStringLiteral("rate_limited"));
}

// After logout the token fails with 401 "unauthorized", and a second logout with it fails the same
// way.
TEST(ServiceSession, LogoutRevokesTheToken) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const QString token = toQ(service.signInWithNewKey()["token"].get<std::string>());
    EXPECT_EQ(service.get(QStringLiteral("/v1/driver/status"), token).status, 200);
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/logout"), Json::object(), token).status, 200);
    const HttpReply after = service.get(QStringLiteral("/v1/driver/status"), token);
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(after.error(), QStringLiteral("unauthorized"));
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/logout"), Json::object(), token).status, 401);
}

TEST(ServiceWhatsApp, DevCodeSignsInOnce) {
    // In --dev mode the start reply carries the code, so the test can verify without WhatsApp.
    ServiceProcess service({QStringLiteral("--dev")});
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    Json start = Json::object();
    start["phone"] = "+855 12 345 678";
    const Json sent = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/whatsapp/start"), start));
    const QString code = jread::textOr(sent, "devCode", QString());
    ASSERT_EQ(code.size(), 6);

    Json verify = start;
    // Picks whichever of two codes differs from the real one, so this attempt is certain to be
    // wrong.
    verify["code"] = code == QLatin1String("000000") ? "000001" : "000000";
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/whatsapp/verify"), verify).error(),
              QStringLiteral("code_invalid"));
    // Spaces around the code are accepted.
    verify["code"] = toStd(QStringLiteral(" ") + code + QStringLiteral(" "));
    const Json session =
        QCoro::waitFor(api.post(QStringLiteral("/v1/auth/whatsapp/verify"), verify));
    EXPECT_EQ(session["user"]["method"], "whatsapp");
    EXPECT_FALSE(jread::textOr(session, "token", QString()).isEmpty());
    // The same number signs in to the same account; a used code is gone.
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/whatsapp/verify"), verify).error(),
              QStringLiteral("code_invalid"));
    const Json next = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/whatsapp/start"), start));
    verify["code"] = next["devCode"];
    const Json same = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/whatsapp/verify"), verify));
    // A fresh start and its new code sign the same number in to the same user id.
    EXPECT_EQ(same["user"]["id"], session["user"]["id"]);
}

TEST(ServiceWhatsApp, FiveWrongCodesStopFurtherTries) {
    ServiceProcess service({QStringLiteral("--dev")});
    ASSERT_TRUE(service.started());
    Json start = Json::object();
    start["phone"] = "+85587654321";
    const QString code = toQ(service.post(QStringLiteral("/v1/auth/whatsapp/start"), start)
                                 .json["devCode"]
                                 .get<std::string>());
    Json verify = start;
    // Same trick as above: a wrong code that cannot equal the issued one.
    verify["code"] = code == QLatin1String("999999") ? "999998" : "999999";
    for (int i = 0; i < 5; ++i)
        service.post(QStringLiteral("/v1/auth/whatsapp/verify"), verify);
    verify["code"] = toStd(code);
    // After five wrong tries even the correct code is refused as rate limited.
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/whatsapp/verify"), verify).error(),
              QStringLiteral("rate_limited"));
}

// Without --dev a well-formed phone gets 503 "whatsapp_unconfigured" from start, while the verify
// cases show 7 digits refused as phone_invalid and 8 accepted, failing only on the code.
TEST(ServiceWhatsApp, Refusals) {
    ServiceProcess plain;
    ASSERT_TRUE(plain.started());
    const struct {
        const char* path;
        const char* body;
        int status;
        const char* code;
    } cases[] = {
        {"/v1/auth/whatsapp/start", R"({"phone": "+855 123 4"})", 400, "phone_invalid"},
        {"/v1/auth/whatsapp/start", R"({"phone": "+855 123 456"})", 503, "whatsapp_unconfigured"},
        {"/v1/auth/whatsapp/verify", R"({"phone": "1234567", "code": "123456"})", 400,
         "phone_invalid"},
        {"/v1/auth/whatsapp/verify", R"({"phone": "12345678", "code": "123456"})", 401,
         "code_invalid"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = plain.post(QString::fromLatin1(c.path), Json::parse(c.body));
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.error(), QString::fromLatin1(c.code)) << c.body;
    }
}

TEST(ServiceKey, SignsInWithTheDeviceKeysProof) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const AuthApi api(service.baseUrl());
    const DeviceKey key = DeviceKey::generate();
    Json ask = Json::object();
    ask["publicKey"] = toStd(key.publicKeyEncoded());
    const QString challenge =
        jread::textOr(QCoro::waitFor(api.post(QStringLiteral("/v1/auth/key/challenge"), ask)),
                      "challenge", QString());
    // The challenge must decode to 32 bytes; an undecodable one gives an empty array and fails the
    // check.
    ASSERT_EQ(decodeKey(challenge).value_or(QByteArray()).size(), 32);

    Json finish = ask;
    finish["challenge"] = toStd(challenge);
    // The proof signs the challenge together with the name, so the name sent must match the one
    // signed.
    finish["signature"] = toStd(key.signProof(challenge, QStringLiteral("Kosal")));
    finish["name"] = "Kosal";
    const Json session = QCoro::waitFor(api.post(QStringLiteral("/v1/auth/key/finish"), finish));
    // The account id and handle both derive from the public key, so the same key always lands in
    // the same account.
    EXPECT_EQ(toQ(session["user"]["id"].get<std::string>()), keyAccountId(key.publicKey));
    EXPECT_EQ(toQ(session["user"]["handle"].get<std::string>()), key.handle());
    EXPECT_EQ(session["user"]["displayName"], "Kosal");
    EXPECT_EQ(session["user"]["method"], "key");

    // Single use: the same signed challenge does not sign in twice.
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/key/finish"), finish).error(),
              QStringLiteral("challenge_invalid"));

    // Without a name the stored name stays; a new account shows its handle.
    EXPECT_EQ(service.signInWithNewKey()["handle"].get<std::string>().size(), 8u);
    const QString again =
        jread::textOr(QCoro::waitFor(api.post(QStringLiteral("/v1/auth/key/challenge"), ask)),
                      "challenge", QString());
    finish["challenge"] = toStd(again);
    finish["signature"] = toStd(key.signProof(again, QString()));
    finish["name"] = "";
    // An empty name on a later sign-in keeps the stored display name rather than clearing it.
    EXPECT_EQ(QCoro::waitFor(
                  api.post(QStringLiteral("/v1/auth/key/finish"), finish))["user"]["displayName"],
              "Kosal");
}

// Each case is sent while the array is built, in order; every finish uses its own challenge so no
// case depends on whether an earlier failed finish consumed one.
TEST(ServiceKey, Refusals) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const DeviceKey key = DeviceKey::generate();
    const DeviceKey other = DeviceKey::generate();
    const auto challengeFor = [&](const DeviceKey& k) {
        Json ask = Json::object();
        ask["publicKey"] = toStd(k.publicKeyEncoded());
        return toQ(service.post(QStringLiteral("/v1/auth/key/challenge"), ask)
                       .json["challenge"]
                       .get<std::string>());
    };
    const auto finishWith = [&](const QString& challenge, const QString& signature,
                                const QString& name) {
        Json body = Json::object();
        body["publicKey"] = toStd(key.publicKeyEncoded());
        body["challenge"] = toStd(challenge);
        body["signature"] = toStd(signature);
        body["name"] = toStd(name);
        return service.post(QStringLiteral("/v1/auth/key/finish"), body);
    };
    const QString mine = challengeFor(key);
    const QString theirs = challengeFor(other);
    const QString fresh = challengeFor(key);
    const QString signedByOther = challengeFor(key);
    const struct {
        HttpReply reply;
        int status;
        const char* code;
    } cases[] = {
        {service.post(QStringLiteral("/v1/auth/key/challenge"),
                      Json::parse(R"({"publicKey": "c2hvcnQ"})")),
         400, "key_invalid"},
        {finishWith(QStringLiteral("made-up"), key.signProof(QStringLiteral("made-up"), {}), {}),
         401, "challenge_invalid"},
        {finishWith(theirs, key.signProof(theirs, {}), {}), 401, "challenge_invalid"},
        {finishWith(mine, key.signProof(mine, QStringLiteral("Vanna")), QStringLiteral("Other")),
         401, "signature_invalid"},
        {finishWith(signedByOther, other.signProof(signedByOther, {}), {}), 401,
         "signature_invalid"},
        {finishWith(fresh, QStringLiteral("not*base64"), {}), 401, "signature_invalid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reply.status, c.status) << c.code;
        EXPECT_EQ(c.reply.error(), QString::fromLatin1(c.code));
    }
}

// Twenty failures with twenty different keys are then followed by a refusal with 429 for yet
// another key, so the limit follows the caller's address, not the key.
TEST(ServiceKey, FailedSignInsAreLimitedPerAddress) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    for (int i = 0; i < 20; ++i) {
        Json body = Json::object();
        body["publicKey"] = toStd(DeviceKey::generate().publicKeyEncoded());
        body["challenge"] = "never issued";
        body["signature"] = "";
        EXPECT_EQ(service.post(QStringLiteral("/v1/auth/key/finish"), body).error(),
                  QStringLiteral("challenge_invalid"));
    }
    Json body = Json::object();
    body["publicKey"] = toStd(DeviceKey::generate().publicKeyEncoded());
    const HttpReply limited = service.post(QStringLiteral("/v1/auth/key/finish"), body);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.error(), QStringLiteral("rate_limited"));
}

// Every passkey route and the provider start refuse with their own unconfigured code.
TEST(ServiceAuth, UnconfiguredWaysSayWhy) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    for (const char* path : {"/v1/auth/passkey/login/start", "/v1/auth/passkey/register/start",
                             "/v1/auth/passkey/login/finish", "/v1/auth/passkey/register/finish"})
        EXPECT_EQ(service.post(QString::fromLatin1(path), Json::object()).error(),
                  QStringLiteral("passkey_unconfigured"));
    Json provider = Json::object();
    provider["provider"] = "google";
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/provider/start"), provider).error(),
              QStringLiteral("provider_unconfigured"));
    const HttpReply pending = service.get(QStringLiteral("/v1/auth/pending/abc123"));
    // Polling a pending provider sign-in answers 200 and puts the failure in the JSON status and
    // error fields.
    EXPECT_EQ(pending.status, 200);
    EXPECT_EQ(pending.json,
              Json::parse(R"({"status": "error", "error": "provider_unconfigured"})"));
}
