/*
 * Runs the service's browser sign-in with an external identity provider against a provider the
 * tests run themselves, through the app's AuthApi and a scripted browser. ProviderRig starts that
 * provider and a service whose option points at it, and offers helpers to start a sign-in and read
 * its pending state. Tests follow one pending sign-in from start through the provider's page and
 * the service's callback to the session, and check that spoiled ID tokens, tampered or replayed
 * callbacks and unconfigured providers sign nobody in.
 */
#include "service/oidc_test_provider.h"
#include "service/service_fixture.h"

#include "identity/auth_api.h"
#include "identity/endpoints.h"
#include "model/json_read.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A service with Google played by the tests' own provider.
struct ProviderRig {
    // Members are built in declaration order, so the provider and the directory exist before the
    // service, whose option is built from both.
    OidcTestProvider provider;
    QTemporaryDir dir;
    ServiceProcess service{
        {QStringLiteral("--oidc"),
         provider.oidcOption(QStringLiteral("google"), dir.filePath(QStringLiteral("secret")))}};

    Json start(const char* name = "google") {
        Json body = Json::object();
        body["provider"] = name;
        return service.post(QStringLiteral("/v1/auth/provider/start"), body).json;
    }
    // Reads the pending sign-in named by the `pending` field of a start reply.
    Json pending(const Json& started) {
        return service.get(Endpoint::pendingPath(jread::textOr(started, "pending", QString())))
            .json;
    }
};

QUrl pageOf(const Json& started) {
    return QUrl(jread::textOr(started, "url", QString()));
}

} // namespace

TEST(ServiceProvider, TheAppSignsInThroughTheProviderInTheBrowser) {
    ProviderRig rig;
    ASSERT_TRUE(rig.service.started());
    TestBrowser browser;
    std::optional<QCoro::Task<int>> visiting;
    AuthApi api(rig.service.baseUrl());
    // A 5 ms interval keeps the client's polling of the pending sign-in short.
    api.pollInterval = 5ms;
    // Instead of opening a real browser, the client's page URL starts a scripted visit, kept so
    // its HTTP status can be checked once the session is ready.
    api.openUrl = [&](const QUrl& page) {
        visiting.emplace(browser.visit(page));
        return true;
    };
    const Json session = QCoro::waitFor(api.finishProvider(QStringLiteral("google")));
    EXPECT_EQ(QCoro::waitFor(std::move(*visiting)), 200);
    EXPECT_EQ(session["status"], "ready");
    EXPECT_EQ(session["user"]["method"], "google");
    EXPECT_EQ(session["user"]["displayName"], "Dara Provider");
    const QString token = toQ(session["token"].get<std::string>());
    EXPECT_EQ(rig.service.get(QStringLiteral("/v1/driver/status"), token).status, 200);
    EXPECT_EQ(rig.provider.tokensIssued, 1);

    // The page carried the code flow with PKCE; the browser came back to the
    // service's callback.
    const QUrlQuery asked(browser.visited.at(0));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")), "S256");
    // A SHA-256 digest in unpadded base64url is always 43 characters.
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_EQ(browser.visited.at(1).path(), "/v1/auth/provider/callback");

    // The same person signs in to the same account again.
    const Json again = QCoro::waitFor(api.finishProvider(QStringLiteral("google")));
    // A second sign-in by the same provider identity must land on the existing user id.
    EXPECT_EQ(again["user"]["id"], session["user"]["id"]);
}

TEST(ServiceProvider, SpoiledIdTokensEndInTheirError) {
    ProviderRig rig;
    ASSERT_TRUE(rig.service.started());
    const struct {
        OidcTestProvider::Token token;
        const char* error;
    } cases[] = {{OidcTestProvider::Token::wrongAudience, "audience_invalid"},
                 {OidcTestProvider::Token::expired, "token_expired"},
                 {OidcTestProvider::Token::badSignature, "signature_invalid"}};
    // Each spoiled token must fail at the callback with 400, leave its own error on the pending
    // sign-in, and carry no session token.
    for (const auto& c : cases) {
        rig.provider.token = c.token;
        const Json started = rig.start();
        EXPECT_EQ(rig.pending(started)["status"], "waiting");
        TestBrowser browser;
        EXPECT_EQ(QCoro::waitFor(browser.visit(pageOf(started))), 400) << c.error;
        const Json ended = rig.pending(started);
        EXPECT_EQ(ended["status"], "error");
        EXPECT_EQ(ended["error"], c.error);
        EXPECT_FALSE(ended.contains("token"));
        // Reading an ended sign-in consumes it, so the next read reports it unknown.
        EXPECT_EQ(rig.pending(started)["error"], "pending_unknown");
    }
}

TEST(ServiceProvider, ACallbackWithAnotherStateOrUsedTwiceSignsNobodyIn) {
    ProviderRig rig;
    ASSERT_TRUE(rig.service.started());
    const Json started = rig.start();
    TestBrowser tampered;
    // Swaps the state query item for a value the service never issued.
    tampered.rewrite = [](const QUrl& url) {
        QUrl changed = url;
        QUrlQuery q(url);
        q.removeAllQueryItems(QStringLiteral("state"));
        q.addQueryItem(QStringLiteral("state"), QStringLiteral("not-the-state"));
        changed.setQuery(q);
        return changed;
    };
    EXPECT_EQ(QCoro::waitFor(tampered.visit(pageOf(started))), 400);
    // The mismatched state is refused before any code exchange, so the provider issues no token
    // and the sign-in stays waiting.
    EXPECT_EQ(rig.provider.tokensIssued, 0);
    EXPECT_EQ(rig.pending(started)["status"], "waiting");

    TestBrowser browser;
    EXPECT_EQ(QCoro::waitFor(browser.visit(pageOf(started))), 200);
    TestBrowser replay;
    // Replaying the last URL the first browser visited fails after its first use, and no second
    // token is issued.
    EXPECT_EQ(QCoro::waitFor(replay.visit(browser.visited.last())), 400);
    EXPECT_EQ(rig.provider.tokensIssued, 1);
    EXPECT_EQ(rig.pending(started)["status"], "ready");
}

TEST(ServiceProvider, ProvidersNotConfiguredSaySo) {
    ProviderRig rig;
    ASSERT_TRUE(rig.service.started());
    Json body = Json::object();
    body["provider"] = "facebook";
    const HttpReply reply = rig.service.post(QStringLiteral("/v1/auth/provider/start"), body);
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.error(), "provider_unconfigured");
}
