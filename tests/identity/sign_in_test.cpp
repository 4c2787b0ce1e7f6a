/*
 * Exercises MivoState::signIn against an HttpFixture on loopback for each method. The methods are
 * email login and registration, WhatsApp or phone codes, device-key proofs, face confirmation,
 * passkeys and browser providers; sign-out and the error texts are covered too. The Rig installs a
 * fake passkey client and a URL-opening hook in the state. Each test then runs a flow and reads
 * the requests the fixture recorded, the error code and the resulting session.
 */
#include "identity/sign_in_words.h"
#include "model/state.h"
#include "support/http_fixture.h"

#include <QCoroTask>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace std::chrono_literals;

namespace {

// A minimal accepted session answer, a user object with an id plus a token, reused as the success
// reply across flows.
const QByteArray kSession =
    R"({"user":{"id":"u1","method":"email","displayName":"Dara","handle":"dara"},"token":"t1"})";

class FakeFaceGate final : public PlatformFaceGate {
public:
    // nullopt models a device without face recognition, false a refused face and true a match.
    explicit FakeFaceGate(std::optional<bool> answer)
        : answer_(answer) {}
    QCoro::Task<std::optional<bool>> confirm() override { co_return answer_; }

private:
    std::optional<bool> answer_;
};

// "no" lets the ceremony succeed; each other value picks the passkey exception that raise throws.
enum class Fails { no, none, unavailable, cancelled };

void raise(Fails fails) {
    switch (fails) {
    case Fails::no:
        return;
    case Fails::none:
        throw PasskeyNone();
    case Fails::unavailable:
        throw PasskeyUnavailable();
    case Fails::cancelled:
        throw PasskeyCancelled();
    }
}

// Records each ceremony's arguments and answers with fixed texts, or fails.
class FakePasskeys final : public PlatformPasskeyClient {
public:
    Fails signFails = Fails::no;
    Fails createFails = Fails::no;
    QStringList signCalls;
    QStringList createCalls;

    // Assignment replaces the list, so createCalls holds only the last call's four arguments. Its
    // size is therefore 4 or 0, not a count of calls.
    QCoro::Task<PasskeyCreated> create(QString challenge, QString name, QString rpId,
                                       QString userId) override {
        createCalls = QStringList{challenge, name, rpId, userId};
        return answer(createFails, created());
    }
    QCoro::Task<PasskeySigned> sign(QString challenge, QString rpId) override {
        signCalls = QStringList{challenge, rpId};
        return answer(signFails, signedAnswer());
    }

private:
    // raise runs inside the coroutine body, so a failure is stored in the task and rethrown when
    // the caller awaits it.
    template <typename T> static QCoro::Task<T> answer(Fails fails, T value) {
        raise(fails);
        co_return value;
    }
    static PasskeyCreated created() { return {QStringLiteral("cdj-c"), QStringLiteral("att")}; }
    static PasskeySigned signedAnswer() {
        return {QStringLiteral("cred"), QStringLiteral("cdj-g"), QStringLiteral("ad"),
                QStringLiteral("sig")};
    }
};

// A store whose service is a fixture on loopback, with a browser that only
// remembers what it was asked to open.
struct Rig {
    QTemporaryDir dir;
    HttpFixture http;
    // state is built after dir because its prefs file lives inside dir.
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("m.ini")))};
    QList<QUrl> opened;
    bool browserOpens = true;
    // The state takes this object through passkeys.reset in the constructor. The raw pointer is
    // kept for setting failures and reading the recorded calls.
    FakePasskeys* passkeys = new FakePasskeys;

    Rig() {
        state.api = AuthApi(http.baseUrl());
        // A 1 ms poll interval keeps the provider polling tests fast.
        state.api.pollInterval = 1ms;
        // Replaces the browser launch: it records each URL and returns browserOpens, so a test can
        // model a browser that fails to start.
        state.api.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return browserOpens;
        };
        state.passkeys.reset(passkeys);
    }

    void signIn(const QString& handle, const QString& method, std::optional<QString> code = {},
                std::optional<QString> name = {}, std::optional<QString> password = {},
                bool registering = false) {
        // Blocks until the flow ends, so every check reads the final state.
        QCoro::waitFor(state.signIn(handle, method, code, name, password, registering));
    }

    QString error() const { return state.signInError.value_or(QStringLiteral("<none>")); }
    Json bodyOf(int index) const {
        return Json::parse(http.requests().at(index).body.toStdString());
    }
};

} // namespace

TEST(SignIn, EmailLogsInOrRegistersAndTakesTheSession) {
    for (const bool registering : {false, true}) {
        Rig rig;
        const QByteArray path = registering ? "/v1/auth/email/register" : "/v1/auth/email/login";
        rig.http.route("POST", path, HttpAnswer::json(200, kSession));
        QList<bool> busy;
        // signingIn is recorded at each change. Expecting exactly true then false checks that the
        // busy flag is raised once and cleared once.
        QObject::connect(&rig.state, &MivoState::changed,
                         [&] { busy.append(rig.state.signingIn); });
        rig.signIn(QStringLiteral("a@b.kh"), QStringLiteral("email"), {}, QStringLiteral("Dara"),
                   QStringLiteral("pw"), registering);
        EXPECT_EQ(busy, (QList<bool>{true, false}));
        ASSERT_EQ(rig.http.requests().size(), 1);
        EXPECT_EQ(rig.http.requests()[0].path, path);
        // Login and registration send the same three fields in this order.
        EXPECT_EQ(rig.http.requests()[0].body,
                  R"({"email":"a@b.kh","password":"pw","name":"Dara"})");
        ASSERT_TRUE(rig.state.session);
        EXPECT_EQ(
            rig.state.session->toJson(),
            Json::parse(
                R"({"id":"u1","method":"email","displayName":"Dara","handle":"dara","token":"t1"})"));
        EXPECT_FALSE(rig.state.signInError);
    }
}

TEST(SignIn, ServiceCodeBecomesTheErrorAndKeepsTheSession) {
    Rig rig;
    Session before;
    before.id = QStringLiteral("old");
    // A prior session is set so the test can show a failed sign-in does not replace it.
    rig.state.session = before;
    rig.http.route("POST", "/v1/auth/email/login",
                   HttpAnswer::json(400, R"({"error":"credentials_invalid"})"));
    rig.signIn(QStringLiteral("a@b.kh"), QStringLiteral("email"));
    EXPECT_EQ(rig.error(), "credentials_invalid");
    EXPECT_EQ(rig.state.session->id, "old");
    EXPECT_FALSE(rig.state.signingIn);
    // A missing password and name are sent as empty strings rather than left out.
    EXPECT_EQ(rig.http.requests()[0].body, R"({"email":"a@b.kh","password":"","name":""})");
}

// An answer is accepted only when user is an object with a non-empty string id and token is a
// non-empty string. Anything else ends in "failed" with no session. In the accepted row, absent
// user fields come back from toJson as the text "null".
TEST(SignIn, SessionAnswerNeedsAUserObjectAnAccountIdAndAToken) {
    const struct {
        QByteArray answer;
        const char* error;
        Json session;
    } cases[] = {
        {R"({"token":"t"})", "failed", nullptr},
        {R"({"user":"u1","token":"t"})", "failed", nullptr},
        {R"({"user":{"id":"u9"}})", "failed", nullptr},
        {R"({"user":{"id":"u9"},"token":""})", "failed", nullptr},
        {R"({"user":{"id":"u9"},"token":7})", "failed", nullptr},
        {R"({"user":{"handle":"dara"},"token":"t"})", "failed", nullptr},
        {R"({"user":{"id":null},"token":"t"})", "failed", nullptr},
        {R"({"user":{"id":""},"token":"t"})", "failed", nullptr},
        {R"({"user":{"id":"u9"},"token":"t"})", "<none>",
         Json::parse(
             R"({"id":"u9","method":"null","displayName":"null","handle":"null","token":"t"})")},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.http.route("POST", "/v1/auth/email/login", HttpAnswer::json(200, c.answer));
        rig.signIn(QStringLiteral("a@b.kh"), QStringLiteral("email"));
        EXPECT_EQ(rig.error(), c.error) << c.answer.constData();
        EXPECT_EQ(rig.state.session ? rig.state.session->toJson() : Json(nullptr), c.session);
    }
}

TEST(SignIn, StalledServiceEndsTheSignInAfterTheTimeLimit) {
    Rig rig;
    // A 100 ms limit against a reply delayed 60 s: the flow must give up with "failed", clear
    // signingIn and leave no session.
    rig.state.api.timeLimit = 100ms;
    HttpAnswer stalled = HttpAnswer::json(200, kSession);
    stalled.delay = 60s;
    rig.http.route("POST", "/v1/auth/email/login", stalled);
    rig.signIn(QStringLiteral("a@b.kh"), QStringLiteral("email"));
    EXPECT_EQ(rig.error(), "failed");
    EXPECT_FALSE(rig.state.signingIn);
    EXPECT_FALSE(rig.state.session);
}

TEST(SignIn, WhatsappNeedsEightDigitsBeforeAnythingIsSent) {
    // "+855 12-34" holds seven digits and "+855 12-345" eight. Only the second sends a start
    // request.
    for (const auto& [phone, error] :
         {std::pair{"+855 12-34", "phone_invalid"}, std::pair{"+855 12-345", "<none>"}}) {
        Rig rig;
        rig.http.route("POST", "/v1/auth/whatsapp/start", HttpAnswer::json(200, "{}"));
        rig.signIn(QString::fromLatin1(phone), QStringLiteral("whatsapp"));
        EXPECT_EQ(rig.error(), error);
        EXPECT_EQ(rig.http.requests().size(), rig.error() == "<none>" ? 1 : 0);
    }
}

// The method "phone" goes through the same WhatsApp start endpoint. devCode is kept only when it
// is a string. A number ends in "failed", yet codeSent is still set, so the code-entry step is
// reached anyway.
TEST(SignIn, WhatsappStartKeepsTheDevelopmentCode) {
    const struct {
        QByteArray answer;
        std::optional<QString> devCode;
        const char* error;
    } cases[] = {
        {R"({"devCode":"482913"})", QStringLiteral("482913"), "<none>"},
        {R"({})", std::nullopt, "<none>"},
        {R"({"devCode":null})", std::nullopt, "<none>"},
        {R"({"devCode":482913})", std::nullopt, "failed"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.http.route("POST", "/v1/auth/whatsapp/start", HttpAnswer::json(200, c.answer));
        rig.signIn(QStringLiteral("+85512345678"), QStringLiteral("phone"));
        EXPECT_EQ(rig.error(), c.error) << c.answer.constData();
        EXPECT_TRUE(rig.state.codeSent);
        EXPECT_EQ(rig.state.devCode, c.devCode);
        EXPECT_FALSE(rig.state.session);
        EXPECT_EQ(rig.http.requests()[0].body, R"({"phone":"+85512345678"})");
    }
}

TEST(SignIn, WhatsappVerifySendsTheTrimmedCode) {
    Rig rig;
    rig.http.route("POST", "/v1/auth/whatsapp/start",
                   HttpAnswer::json(200, R"({"devCode":"1234"})"));
    // The verify endpoint answers first with code_invalid and then with the session.
    rig.http.routeSequence(
        "POST", "/v1/auth/whatsapp/verify",
        {HttpAnswer::json(400, R"({"error":"code_invalid"})"), HttpAnswer::json(200, kSession)});
    const QString phone = QStringLiteral("+85512345678");
    rig.signIn(phone, QStringLiteral("whatsapp"));

    // " 123 " is refused before sending: the request count stays at the single start call.
    rig.signIn(phone, QStringLiteral("whatsapp"), QStringLiteral(" 123 "));
    EXPECT_EQ(rig.error(), "code_invalid");
    EXPECT_EQ(rig.http.requests().size(), 1);

    // "0000" reaches the service and gets the first answer, code_invalid. codeSent stays true so
    // the user can try again.
    rig.signIn(phone, QStringLiteral("whatsapp"), QStringLiteral("0000"));
    EXPECT_EQ(rig.error(), "code_invalid");
    EXPECT_TRUE(rig.state.codeSent);

    // The spaces around the code are trimmed before sending. A session then clears codeSent and
    // devCode.
    rig.signIn(phone, QStringLiteral("whatsapp"), QStringLiteral(" 1234 "));
    EXPECT_EQ(rig.error(), "<none>");
    EXPECT_EQ(rig.http.requests().last().body, R"({"phone":"+85512345678","code":"1234"})");
    EXPECT_TRUE(rig.state.session);
    EXPECT_FALSE(rig.state.codeSent);
    EXPECT_FALSE(rig.state.devCode);
}

TEST(SignIn, KeyProvesTheDeviceKey) {
    Rig rig;
    rig.http.route("POST", "/v1/auth/key/challenge",
                   HttpAnswer::json(200, R"({"challenge":"ch-1"})"));
    rig.http.route("POST", "/v1/auth/key/finish", HttpAnswer::json(200, kSession));
    // The name is padded and holds a newline, to show it is normalized before it is signed and
    // stored.
    rig.signIn(QString(), QStringLiteral("key"), {}, QStringLiteral(" Work\nlaptop "));
    ASSERT_EQ(rig.http.requests().size(), 2);
    const DeviceKey key = rig.state._deviceKey();
    // The challenge request carries only the encoded public key.
    EXPECT_EQ(rig.bodyOf(0), Json({{"publicKey", toStd(key.publicKeyEncoded())}}));

    const Json finish = rig.bodyOf(1);
    EXPECT_EQ(finish["publicKey"], toStd(key.publicKeyEncoded()));
    EXPECT_EQ(finish["challenge"], "ch-1");
    EXPECT_EQ(finish["name"], "Work laptop");
    // Exactly four fields: publicKey, challenge, name and signature.
    EXPECT_EQ(finish.size(), 4u);
    // The proof message is rebuilt here and the signature checked with libsodium, so the signed
    // bytes must follow this layout exactly.
    const QByteArray message =
        ("mivo-key/1\nch-1\n" + key.publicKeyEncoded() + "\nWork laptop\n").toUtf8();
    const QByteArray signature = *decodeKey(toQ(finish["signature"].get<std::string>()));
    EXPECT_EQ(crypto_sign_verify_detached(
                  reinterpret_cast<const unsigned char*>(signature.constData()),
                  reinterpret_cast<const unsigned char*>(message.constData()),
                  size_t(message.size()),
                  reinterpret_cast<const unsigned char*>(key.publicKey.constData())),
              0);
    EXPECT_EQ(rig.state.keyName, "Work laptop");
    // The session method comes from the service answer ("email" in kSession); the key flow does
    // not set it to "key".
    EXPECT_EQ(rig.state.session->method, "email");
}

TEST(SignIn, KeyNameFollowsTheAccountName) {
    // displayName "=handle" stands for the key's own handle.
    const struct {
        const char* displayName;
        const char* keyName;
    } cases[] = {{"=handle", "old"}, {"", "old"}, {"Dara", "Dara"}};
    // The account's displayName overwrites keyName, except when it is empty or equal to the device
    // key's own handle. In both of those cases "old" is kept.
    for (const auto& c : cases) {
        Rig rig;
        rig.state.keyName = QStringLiteral("old");
        const QString shown = QLatin1String(c.displayName) == QLatin1String("=handle")
                                  ? rig.state._deviceKey().handle()
                                  : QString::fromLatin1(c.displayName);
        const Json answer{{"user", {{"id", "k"}, {"displayName", toStd(shown)}}}, {"token", "t"}};
        rig.http.route("POST", "/v1/auth/key/challenge",
                       HttpAnswer::json(200, R"({"challenge":"c"})"));
        rig.http.route("POST", "/v1/auth/key/finish",
                       HttpAnswer::json(200, QByteArray::fromStdString(answer.dump())));
        rig.signIn(QString(), QStringLiteral("key"));
        EXPECT_EQ(rig.state.keyName, c.keyName) << c.displayName;
    }
}

TEST(SignIn, KeyWithoutChallengeFails) {
    Rig rig;
    // An empty challenge counts as none, and the flow stops with "failed" before any finish
    // request.
    rig.http.route("POST", "/v1/auth/key/challenge", HttpAnswer::json(200, R"({"challenge":""})"));
    rig.signIn(QString(), QStringLiteral("key"));
    EXPECT_EQ(rig.error(), "failed");
    EXPECT_EQ(rig.http.requests().size(), 1);
}

TEST(SignIn, FaceConfirmsThenSignsInWithTheKey) {
    const struct {
        std::optional<bool> face;
        const char* error;
    } cases[] = {{std::nullopt, "face_unavailable"}, {false, "face_denied"}, {true, "<none>"}};
    // The face gate is asked before any request. Only a true answer lets the key flow run, and the
    // session method is then "face", although the service answer says "email".
    for (const auto& c : cases) {
        Rig rig;
        rig.state.faceGate = std::make_unique<FakeFaceGate>(c.face);
        rig.http.route("POST", "/v1/auth/key/challenge",
                       HttpAnswer::json(200, R"({"challenge":"c"})"));
        rig.http.route("POST", "/v1/auth/key/finish", HttpAnswer::json(200, kSession));
        rig.signIn(QString(), QStringLiteral("face"));
        EXPECT_EQ(rig.error(), c.error);
        EXPECT_EQ(rig.http.requests().size(), c.face == true ? 2 : 0);
        EXPECT_EQ(rig.state.session ? rig.state.session->method : QString(),
                  c.face == true ? "face" : "");
    }
}

TEST(SignIn, DesktopHasNoFaceRecognition) {
    Rig rig;
    // With no face gate set by the test, the state reports face_unavailable and sends nothing.
    rig.signIn(QString(), QStringLiteral("face"));
    EXPECT_EQ(rig.error(), "face_unavailable");
    EXPECT_TRUE(rig.http.requests().isEmpty());
}

TEST(SignIn, PasskeySignsTheServiceChallenge) {
    Rig rig;
    rig.http.route("POST", "/v1/auth/passkey/login/start",
                   HttpAnswer::json(200, R"({"challenge":"c1","rpId":"127.0.0.1"})"));
    rig.http.route("POST", "/v1/auth/passkey/login/finish", HttpAnswer::json(200, kSession));
    rig.signIn(QString(), QStringLiteral("passkey"));
    EXPECT_EQ(rig.error(), "<none>");
    EXPECT_EQ(rig.passkeys->signCalls, (QStringList{"c1", "127.0.0.1"}));
    // Login start sends an empty object. The returned challenge and rp id go to sign, and finish
    // forwards the credential id, the challenge and the client's three strings under WebAuthn
    // field names.
    EXPECT_EQ(rig.http.requests()[0].body, "{}");
    EXPECT_EQ(
        rig.http.requests()[1].body,
        R"({"id":"cred","challenge":"c1","clientDataJSON":"cdj-g","authenticatorData":"ad","signature":"sig"})");
    EXPECT_TRUE(rig.state.session);
}

TEST(SignIn, PasskeyRegistersWhenTheDeviceHasNone) {
    Rig rig;
    // PasskeyNone from sign means the device has no passkey, which switches the flow to
    // registration.
    rig.passkeys->signFails = Fails::none;
    rig.http.route("POST", "/v1/auth/passkey/login/start",
                   HttpAnswer::json(200, R"({"challenge":"c1","rpId":"127.0.0.1"})"));
    rig.http.route(
        "POST", "/v1/auth/passkey/register/start",
        HttpAnswer::json(200, R"({"challenge":"c2","rpId":"127.0.0.1","userId":"dTE"})"));
    rig.http.route("POST", "/v1/auth/passkey/register/finish", HttpAnswer::json(200, kSession));
    rig.signIn(QString(), QStringLiteral("passkey"), {}, QStringLiteral(" My\nPC "));
    EXPECT_EQ(rig.error(), "<none>");
    ASSERT_EQ(rig.http.requests().size(), 3);
    // register/start receives the name as given, while create receives it normalized to "My PC".
    EXPECT_EQ(rig.http.requests()[1].body, R"({"name":" My\nPC "})");
    EXPECT_EQ(rig.passkeys->createCalls, (QStringList{"c2", "My PC", "127.0.0.1", "dTE"}));
    EXPECT_EQ(rig.http.requests()[2].body,
              R"({"challenge":"c2","clientDataJSON":"cdj-c","attestationObject":"att"})");
    EXPECT_TRUE(rig.state.session);
}

TEST(SignIn, PasskeyFailuresBecomeCodes) {
    const struct {
        Fails sign;
        Fails create;
        const char* error;
    } cases[] = {
        {Fails::unavailable, Fails::no, "passkey_unavailable"},
        {Fails::cancelled, Fails::no, "passkey_cancelled"},
        {Fails::none, Fails::cancelled, "failed"},
        {Fails::none, Fails::unavailable, "failed"},
    };
    // Unavailable and cancelled from sign map to their own codes. Once the flow has switched to
    // registration, any create failure is reported as "failed". These start answers carry no
    // challenge, and no row reaches register/finish.
    for (const auto& c : cases) {
        Rig rig;
        rig.passkeys->signFails = c.sign;
        rig.passkeys->createFails = c.create;
        rig.http.route("POST", "/v1/auth/passkey/login/start",
                       HttpAnswer::json(200, R"({"rpId":"127.0.0.1"})"));
        rig.http.route("POST", "/v1/auth/passkey/register/start",
                       HttpAnswer::json(200, R"({"rpId":"127.0.0.1"})"));
        rig.signIn(QString(), QStringLiteral("passkey"));
        EXPECT_EQ(rig.error(), c.error);
        EXPECT_FALSE(rig.state.session);
        EXPECT_TRUE(rig.http.requestsTo("POST", "/v1/auth/passkey/register/finish").isEmpty());
    }
}

TEST(SignIn, PasskeyForAnotherSiteIsRefusedBothWays) {
    // Login names another site; then login is fine but registration names one.
    const struct {
        const char* loginRp;
        const char* registerRp;
        qsizetype signCalls;
    } cases[] = {{"evil.example", "127.0.0.1", 0}, {"127.0.0.1", "evil.example", 2}};
    for (const auto& c : cases) {
        Rig rig;
        rig.passkeys->signFails = Fails::none;
        rig.http.route(
            "POST", "/v1/auth/passkey/login/start",
            HttpAnswer::json(200, QByteArray::fromStdString(
                                      Json{{"challenge", "c1"}, {"rpId", c.loginRp}}.dump())));
        rig.http.route(
            "POST", "/v1/auth/passkey/register/start",
            HttpAnswer::json(200, QByteArray::fromStdString(
                                      Json{{"challenge", "c2"}, {"rpId", c.registerRp}}.dump())));
        rig.signIn(QString(), QStringLiteral("passkey"));
        EXPECT_EQ(rig.error(), "passkey_rp_invalid") << c.loginRp;
        // signCalls holds the last call's two arguments. Size 0 means the login rp id was refused
        // before signing; size 2 means signing ran and the registration rp id was refused before
        // create.
        EXPECT_EQ(rig.passkeys->signCalls.size(), c.signCalls);
        EXPECT_TRUE(rig.passkeys->createCalls.isEmpty());
        EXPECT_TRUE(rig.http.requestsTo("POST", "/v1/auth/passkey/login/finish").isEmpty());
        EXPECT_TRUE(rig.http.requestsTo("POST", "/v1/auth/passkey/register/finish").isEmpty());
        EXPECT_FALSE(rig.state.session);
    }
}

TEST(SignIn, ProviderOpensThePageAndPollsUntilReady) {
    Rig rig;
    rig.http.route(
        "POST", "/v1/auth/provider/start",
        HttpAnswer::json(200, R"({"url":"https://accounts.example/o?s=1","pending":"p/7"})"));
    const QByteArray waiting = R"({"status":"waiting"})";
    // Inserting a status field right after the opening brace turns the session answer into a ready
    // poll result.
    QByteArray ready = kSession;
    ready.insert(1, R"("status":"ready",)");
    // The pending id "p/7" is percent-encoded, so it stays a single path segment.
    rig.http.routeSequence("GET", "/v1/auth/pending/p%2F7",
                           {HttpAnswer::json(200, waiting), HttpAnswer::json(200, waiting),
                            HttpAnswer::json(200, ready)});
    rig.signIn(QString(), QStringLiteral("telegram"));
    EXPECT_EQ(rig.error(), "<none>");
    EXPECT_EQ(rig.http.requests()[0].body, R"({"provider":"telegram"})");
    EXPECT_EQ(rig.opened, (QList<QUrl>{QUrl(QStringLiteral("https://accounts.example/o?s=1"))}));
    const auto polls = rig.http.requestsTo("GET", "/v1/auth/pending/p%2F7");
    EXPECT_EQ(polls.size(), 3);
    // Polls go out without an authorization header.
    EXPECT_FALSE(polls[0].has("authorization"));
    EXPECT_EQ(rig.state.session->id, "u1");
}

TEST(SignIn, ProviderEndsWithTheServiceErrorOrAfterItsLimit) {
    const struct {
        QList<HttpAnswer> polls;
        const char* error;
        qsizetype pollCount;
    } cases[] = {
        {{HttpAnswer::json(200, R"({"status":"error","error":"provider_unconfigured"})")},
         "provider_unconfigured",
         1},
        {{HttpAnswer::json(200, R"({"status":"error"})")}, "failed", 1},
        {{HttpAnswer::json(404, R"({"error":"pending_unknown"})")}, "pending_unknown", 1},
        {{HttpAnswer::json(200, R"({"status":"waiting"})")}, "failed", AuthApi::kProviderPolls},
    };
    // An error status with a code ends with that code, and one without a code ends with "failed".
    // An HTTP error's code is used as well. A provider that keeps waiting is given up after
    // AuthApi::kProviderPolls polls.
    for (const auto& c : cases) {
        Rig rig;
        rig.http.route("POST", "/v1/auth/provider/start",
                       HttpAnswer::json(200, R"({"url":"http://127.0.0.1:9/o","pending":"p1"})"));
        rig.http.routeSequence("GET", "/v1/auth/pending/p1", c.polls);
        rig.signIn(QString(), QStringLiteral("google"));
        EXPECT_EQ(rig.error(), c.error);
        EXPECT_EQ(rig.http.requestsTo("GET", "/v1/auth/pending/p1").size(), c.pollCount);
        EXPECT_FALSE(rig.state.session);
    }
}

TEST(SignIn, ProviderPageMustBeSafeAndOpen) {
    const struct {
        const char* url;
        bool browserOpens;
        qsizetype opened;
    } cases[] = {
        {"javascript:alert(1)", true, 0},         {"http://accounts.example/o", true, 0},
        {"file:///etc/passwd", true, 0},          {"", true, 0},
        {"https://accounts.example/o", false, 1},
    };
    // Only an https page is handed to the browser; other schemes or an empty URL fail before
    // opening. A browser that reports failure also ends in "failed". No row polls, so the start
    // request is the only one. The unknown method "x" is handled as a provider.
    for (const auto& c : cases) {
        Rig rig;
        rig.browserOpens = c.browserOpens;
        const Json start{{"url", c.url}, {"pending", "p1"}};
        rig.http.route("POST", "/v1/auth/provider/start",
                       HttpAnswer::json(200, QByteArray::fromStdString(start.dump())));
        rig.signIn(QString(), QStringLiteral("x"));
        EXPECT_EQ(rig.error(), "failed") << c.url;
        EXPECT_EQ(rig.opened.size(), c.opened) << c.url;
        EXPECT_EQ(rig.http.requests().size(), 1) << c.url;
    }
}

TEST(SignIn, SignOutSendsLogoutWithTheToken) {
    Rig rig;
    rig.http.route("POST", "/v1/auth/logout", HttpAnswer::json(200, "{}"));
    Session s;
    s.id = QStringLiteral("u1");
    s.token = QStringLiteral("t1");
    rig.state.session = s;
    // signOut returns nothing to await, so the test waits for the fixture's received signal
    // instead.
    QSignalSpy spy(&rig.http, &HttpFixture::received);
    rig.state.signOut();
    ASSERT_TRUE(spy.wait());
    // Logout carries the session token as a bearer header, with an empty JSON body.
    EXPECT_EQ(rig.http.requests()[0].header("authorization"), "Bearer t1");
    EXPECT_EQ(rig.http.requests()[0].body, "{}");
}

TEST(SignInWords, EveryCodeInBothLanguages) {
    EXPECT_EQ(signInWords(QStringLiteral("phone_invalid")).en,
              "Enter a phone number with at least 8 digits.");
    EXPECT_EQ(signInWords(QStringLiteral("phone_invalid")).km,
              QStringLiteral("បញ្ចូលលេខទូរស័ព្ទយ៉ាងតិច ៨ ខ្ទង់។"));
    // sms_unconfigured shares whatsapp_unconfigured's English text.
    EXPECT_EQ(signInWords(QStringLiteral("sms_unconfigured")).en,
              signInWords(QStringLiteral("whatsapp_unconfigured")).en);
    EXPECT_EQ(signInWords(QStringLiteral("credentials_invalid")).km,
              QStringLiteral("អ៊ីមែល ឬពាក្យសម្ងាត់មិនត្រឹមត្រូវ។"));
    // The "failed" code, an unknown code and the empty string all fall back to the generic text in
    // both languages.
    for (const char* code : {"failed", "mystery", ""}) {
        EXPECT_EQ(signInWords(QString::fromLatin1(code)).en, "Could not sign in.");
        EXPECT_EQ(signInWords(QString::fromLatin1(code)).km, QStringLiteral("មិនអាចចូលបានទេ។"));
    }
    const char* codes[] = {"phone_invalid",       "code_invalid",          "handle_empty",
                           "face_unavailable",    "face_denied",           "passkey_unavailable",
                           "passkey_cancelled",   "provider_unconfigured", "sms_unconfigured",
                           "email_invalid",       "password_short",        "email_taken",
                           "credentials_invalid", "rate_limited",          "passkey_unconfigured",
                           "passkey_rp_invalid"};
    QSet<QString> english;
    for (const char* code : codes)
        english.insert(signInWords(QString::fromLatin1(code)).en);
    // The set is as large as the 16 codes, so each code has its own English text, and none of them
    // is the generic fallback.
    EXPECT_EQ(size_t(english.size()), std::size(codes));
    EXPECT_FALSE(english.contains(QStringLiteral("Could not sign in.")));
}

TEST(SignIn, StoreThatEndsMidFlowIsLeftAlone) {
    QTemporaryDir dir;
    HttpFixture http;
    HttpAnswer late = HttpAnswer::json(200, R"({"challenge":"c"})");
    late.delay = 20ms;
    http.route("POST", "/v1/auth/key/challenge", late);
    auto* state = new MivoState(
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("m.ini"))));
    state->api = AuthApi(http.baseUrl());
    // The challenge reply is delayed 20 ms, so the store is deleted while the flow waits. The flow
    // is then awaited and must finish after the delete having sent only the challenge request.
    QCoro::Task<> flow = state->signIn(QString(), QStringLiteral("key"));
    delete state;
    QCoro::waitFor(flow);
    EXPECT_EQ(http.requests().size(), 1);
}
