/*
 * Drives passkey registration and sign-in against a service started with a fixed relying-party id,
 * with TestAuthenticator making credentials and assertions. PasskeyService wraps each start and
 * finish pair: the finish call must carry the challenge its own start handed out, and binary
 * fields go as encodeKey text. The tests cover each key and attestation kind that should work,
 * then each refusal and the error code it must give.
 */
#include "service/service_fixture.h"
#include "service/test_authenticator.h"

#include "identity/device_key.h"
#include "model/json_read.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kRp = QStringLiteral("mivo.com.kh");
const QString kOrigin = QStringLiteral("https://mivo.com.kh");

using Attest = TestAuthenticator::Attest;
using Key = TestAuthenticator::Key;

class PasskeyService {
public:
    // The service trusts kRp as its relying party, and kOrigin is the matching origin.
    ServiceProcess service{{QStringLiteral("--rp-id"), kRp}};

    // rp and origin default to the trusted ones; refusal tests pass other values to spoil one of
    // them.
    HttpReply registerWith(TestAuthenticator& authenticator, Attest attest,
                           const QString& name = QString(), const QString& rp = kRp,
                           const QString& origin = kOrigin) {
        Json start = Json::object();
        start["name"] = toStd(name);
        const Json begun =
            service.post(QStringLiteral("/v1/auth/passkey/register/start"), start).json;
        const QString challenge = jread::textOr(begun, "challenge", QString());
        const TestAuthenticator::Created made = authenticator.create(challenge, rp, origin, attest);
        Json finish = Json::object();
        finish["challenge"] = toStd(challenge);
        finish["clientDataJSON"] = toStd(encodeKey(made.clientData));
        finish["attestationObject"] = toStd(encodeKey(made.attestationObject));
        return service.post(QStringLiteral("/v1/auth/passkey/register/finish"), finish);
    }

    QString loginChallenge() {
        return jread::textOr(
            service.post(QStringLiteral("/v1/auth/passkey/login/start"), Json::object()).json,
            "challenge", QString());
    }

    // Static so the LoginRefusals cases can build bodies without a PasskeyService.
    static Json loginBody(const QString& challenge, const TestAuthenticator::Signed& s) {
        Json body = Json::object();
        body["id"] = toStd(encodeKey(s.id));
        body["challenge"] = toStd(challenge);
        body["clientDataJSON"] = toStd(encodeKey(s.clientData));
        body["authenticatorData"] = toStd(encodeKey(s.authData));
        body["signature"] = toStd(encodeKey(s.signature));
        return body;
    }

    // Each login fetches a fresh challenge and signs it for the trusted rp and origin.
    HttpReply login(TestAuthenticator& authenticator) {
        const QString challenge = loginChallenge();
        return service.post(QStringLiteral("/v1/auth/passkey/login/finish"),
                            loginBody(challenge, authenticator.sign(challenge, kRp, kOrigin)));
    }
};

} // namespace

TEST(ServicePasskey, RegistersAndSignsInWithEachAttestationAndKey) {
    PasskeyService rig;
    ASSERT_TRUE(rig.service.started());
    const Json start =
        rig.service.post(QStringLiteral("/v1/auth/passkey/register/start"), Json::object()).json;
    EXPECT_EQ(start["rpId"], toStd(kRp));
    // The user handle the service hands out decodes to 16 bytes.
    EXPECT_EQ(decodeKey(toQ(start["userId"].get<std::string>()))->size(), 16);
    const struct {
        Key key;
        Attest attest;
    } cases[] = {{Key::es256, Attest::none},
                 {Key::eddsa, Attest::self},
                 {Key::es256, Attest::self},
                 {Key::es256, Attest::certificate}};
    for (const auto& c : cases) {
        TestAuthenticator authenticator(c.key);
        // The newline in the name comes back as a space in "Sok PC".
        const HttpReply made = rig.registerWith(authenticator, c.attest, QStringLiteral("Sok\nPC"));
        ASSERT_EQ(made.status, 200) << made.body.constData();
        EXPECT_EQ(made.json["user"]["method"], "passkey");
        EXPECT_EQ(made.json["user"]["displayName"], "Sok PC");
        // Two sign-ins per credential, each on its own challenge, so a credential works past its
        // first use.
        for (int i = 0; i < 2; ++i) {
            const HttpReply in = rig.login(authenticator);
            ASSERT_EQ(in.status, 200) << in.body.constData();
            EXPECT_EQ(in.json["user"]["id"], made.json["user"]["id"]);
            EXPECT_EQ(in.json["user"]["method"], "passkey");
            const QString token = toQ(in.json["token"].get<std::string>());
            // The session token is accepted by a different route, /v1/driver/status.
            EXPECT_EQ(rig.service.get(QStringLiteral("/v1/driver/status"), token).status, 200);
        }
    }
}

TEST(ServicePasskey, RegistrationRefusals) {
    PasskeyService rig;
    ASSERT_TRUE(rig.service.started());
    TestAuthenticator authenticator;
    EXPECT_EQ(rig.registerWith(authenticator, Attest::none, {}, kRp,
                               QStringLiteral("https://evil.example"))
                  .error(),
              "origin_invalid");
    EXPECT_EQ(
        rig.registerWith(authenticator, Attest::self, {}, QStringLiteral("evil.example")).error(),
        "rp_invalid");
    // Without user presence registration fails; the flag is set back so later cases are not
    // affected.
    authenticator.userPresent = false;
    EXPECT_EQ(rig.registerWith(authenticator, Attest::certificate).error(), "presence_missing");
    authenticator.userPresent = true;

    // A packed statement whose signature does not cover this registration.
    Json start = Json::object();
    const QString challenge = jread::textOr(
        rig.service.post(QStringLiteral("/v1/auth/passkey/register/start"), start).json,
        "challenge", QString());
    const auto made = authenticator.create(challenge, kRp, kOrigin, Attest::self);
    // The statement is signed over a registration for another challenge, then paired with this
    // one's client data.
    const auto other = authenticator.create(QStringLiteral("other"), kRp, kOrigin, Attest::self);
    Json finish = Json::object();
    finish["challenge"] = toStd(challenge);
    finish["clientDataJSON"] = toStd(encodeKey(made.clientData));
    finish["attestationObject"] = toStd(encodeKey(other.attestationObject));
    EXPECT_EQ(rig.service.post(QStringLiteral("/v1/auth/passkey/register/finish"), finish).error(),
              "attestation_invalid");
    // The challenge went with that attempt.
    finish["attestationObject"] = toStd(encodeKey(made.attestationObject));
    // The same challenge sent a second time is refused, even with matching data.
    EXPECT_EQ(rig.service.post(QStringLiteral("/v1/auth/passkey/register/finish"), finish).error(),
              "challenge_invalid");
}

TEST(ServicePasskey, LoginRefusals) {
    PasskeyService rig;
    ASSERT_TRUE(rig.service.started());
    using Sign = TestAuthenticator::Signed;
    const auto body = [](const QString& c, const Sign& s) {
        return PasskeyService::loginBody(c, s);
    };
    // Each case gets its own registered authenticator (failures are counted
    // per credential) that has signed in once with the counter at 10, then
    // signs a fresh challenge and spoils one thing.
    const struct {
        const char* code;
        std::function<Json(TestAuthenticator& a, const QString& c)> body;
    } cases[] = {
        {"origin_invalid",
         [&](TestAuthenticator& a, const QString& c) {
             return body(c, a.sign(c, kRp, QStringLiteral("https://evil.example")));
         }},
        {"rp_invalid",
         [&](TestAuthenticator& a, const QString& c) {
             return body(c, a.sign(c, QStringLiteral("evil.example"), kOrigin));
         }},
        {"challenge_invalid",
         [&](TestAuthenticator& a, const QString& c) {
             // A challenge the service never issued, signed correctly.
             const QString made = c + QStringLiteral("x");
             return body(made, a.sign(made, kRp, kOrigin));
         }},
        {"signature_invalid",
         [&](TestAuthenticator& a, const QString& c) {
             Sign s = a.sign(c, kRp, kOrigin);
             // Flips the low bit of one byte near the signature's end, so the rest of the
             // assertion stays valid.
             s.signature[s.signature.size() - 3] = char(s.signature.at(s.signature.size() - 3) ^ 1);
             return body(c, s);
         }},
        {"signature_invalid",
         [&](TestAuthenticator& a, const QString& c) {
             // Signed by another authenticator under this one's credential id.
             TestAuthenticator stranger;
             stranger.credentialId = a.credentialId;
             // A higher counter keeps the sign count from being why it fails, so only the foreign
             // key is tested.
             stranger.counter = 20;
             return body(c, stranger.sign(c, kRp, kOrigin));
         }},
        {"sign_count_invalid",
         [&](TestAuthenticator& a, const QString& c) {
             // Set back to 9 so this assertion's count is not above the one from the earlier
             // sign-in.
             a.counter = 9;
             return body(c, a.sign(c, kRp, kOrigin));
         }},
        {"presence_missing",
         [&](TestAuthenticator& a, const QString& c) {
             a.userPresent = false;
             return body(c, a.sign(c, kRp, kOrigin));
         }},
        {"credential_unknown",
         [&](TestAuthenticator&, const QString& c) {
             // This authenticator was never registered, so its credential id is not known to the
             // service.
             TestAuthenticator unknown;
             return body(c, unknown.sign(c, kRp, kOrigin));
         }},
    };
    // A fresh authenticator per case keeps one case's counted failures from reaching the next.
    for (const auto& c : cases) {
        TestAuthenticator authenticator;
        ASSERT_EQ(rig.registerWith(authenticator, Attest::none).status, 200);
        authenticator.counter = 9;
        ASSERT_EQ(rig.login(authenticator).status, 200);
        const HttpReply reply = rig.service.post(QStringLiteral("/v1/auth/passkey/login/finish"),
                                                 c.body(authenticator, rig.loginChallenge()));
        EXPECT_EQ(reply.status, 401) << c.code;
        EXPECT_EQ(reply.error(), QString::fromLatin1(c.code));
    }

    // A good assertion is accepted once: its challenge does not come back.
    TestAuthenticator authenticator;
    ASSERT_EQ(rig.registerWith(authenticator, Attest::none).status, 200);
    const QString challenge = rig.loginChallenge();
    const Json good = body(challenge, authenticator.sign(challenge, kRp, kOrigin));
    EXPECT_EQ(rig.service.post(QStringLiteral("/v1/auth/passkey/login/finish"), good).status, 200);
    // The replayed assertion fails on its challenge, which was spent by the first post.
    EXPECT_EQ(rig.service.post(QStringLiteral("/v1/auth/passkey/login/finish"), good).error(),
              "challenge_invalid");
}
