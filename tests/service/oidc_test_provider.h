#pragma once

#include "support/http_fixture.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// A small OpenID Connect provider on 127.0.0.1 for tests: discovery, an
// authorization page that approves at once, a token endpoint that checks the
// client's secret and the PKCE verifier, and ID tokens signed with a real
// P-256 key (cjose) that it publishes.
class OidcTestProvider {
public:
    // How the next ID token is made.
    enum class Token { good, wrongAudience, expired, badSignature };

    OidcTestProvider();
    ~OidcTestProvider();

    QString issuer() const;
    // Writes the client secret to a file and gives the service's --oidc value.
    QString oidcOption(const QString& name, const QString& secretPath) const;

    QString clientId = QStringLiteral("mivo-desktop");
    QString clientSecret = QStringLiteral("provider secret 7");
    QString subject = QStringLiteral("user-42");
    QString name = QStringLiteral("Dara Provider");
    Token token = Token::good;
    // Token requests that passed the client and PKCE checks.
    int tokensIssued = 0;

private:
    HttpAnswer _authorize(const HttpRecord& request);
    HttpAnswer _token(const HttpRecord& request);
    QByteArray _idToken(const QString& nonce) const;

    struct Grant {
        QString challenge;
        QString nonce;
        QString redirect;
    };
    struct Keys;
    std::unique_ptr<Keys> keys_;
    QHash<QString, Grant> grants_;
    HttpFixture http_;
};

// Plays the user's browser: opens a page and follows redirects by hand, each
// new address passing through `rewrite` first. Gives the last status.
class TestBrowser {
public:
    TestBrowser();
    QCoro::Task<int> visit(QUrl page);

    std::function<QUrl(const QUrl&)> rewrite = [](const QUrl& url) { return url; };
    QList<QUrl> visited;

private:
    QNetworkAccessManager network_;
};
