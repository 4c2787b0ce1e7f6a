/*
 * Runs a small OpenID Connect provider for tests and a browser that follows redirects by hand. The
 * constructor registers four routes: discovery, the public signing key as a JWKS, /authorize which
 * records a grant under a numbered code and redirects back at once, and /token which checks Basic
 * client credentials and the PKCE verifier against that grant, removes it and returns a signed ID
 * token. The public token field selects how _idToken spoils the next token: a foreign audience, an
 * issue time two hours back, or a signature by a second key that is never published. TestBrowser
 * passes each redirect target through rewrite, for at most five hops.
 */
#include "service/oidc_test_provider.h"

#include "identity/device_key.h"
#include "model/json_read.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QNetworkReply>
#include <QUrlQuery>
#include <cjose/header.h>
#include <cjose/jwk.h>
#include <cjose/jws.h>
#include <stdexcept>

namespace {

// Lets std::unique_ptr release cjose keys with cjose_jwk_release.
struct JwkFree {
    void operator()(cjose_jwk_t* jwk) const { cjose_jwk_release(jwk); }
};
using Jwk = std::unique_ptr<cjose_jwk_t, JwkFree>;

// A random P-256 key with key id "k1"; any cjose failure throws.
Jwk newKey() {
    Jwk key(cjose_jwk_create_EC_random(CJOSE_JWK_EC_P_256, nullptr));
    if (!key || !cjose_jwk_set_kid(key.get(), "k1", 2, nullptr))
        throw std::runtime_error("cjose key");
    return key;
}

// Both keys carry kid "k1", and the header names "k1" too, so a token signed by the unpublished
// key points at the published key's id and can only fail on its signature.
QByteArray sign(const Jwk& key, const Json& claims) {
    cjose_header_t* header = cjose_header_new(nullptr);
    cjose_header_set(header, CJOSE_HDR_ALG, CJOSE_HDR_ALG_ES256, nullptr);
    cjose_header_set(header, CJOSE_HDR_KID, "k1", nullptr);
    const std::string payload = claims.dump();
    cjose_jws_t* jws =
        cjose_jws_sign(key.get(), header, reinterpret_cast<const uint8_t*>(payload.data()),
                       payload.size(), nullptr);
    const char* compact = nullptr;
    if (!jws || !cjose_jws_export(jws, &compact, nullptr))
        throw std::runtime_error("cjose sign");
    // The compact form is copied into a QByteArray before jws is released.
    const QByteArray out(compact);
    cjose_jws_release(jws);
    cjose_header_release(header);
    return out;
}

// Values come back fully decoded, so redirect URIs and challenges compare as plain text.
QString query(const QUrlQuery& q, const char* key) {
    return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Every answer built through here has status 200.
HttpAnswer json(const Json& body) {
    return HttpAnswer::json(200, QByteArray::fromStdString(body.dump()));
}

} // namespace

// signing is the only key /jwks publishes; stranger signs the badSignature tokens.
struct OidcTestProvider::Keys {
    Jwk signing = newKey();
    Jwk stranger = newKey();
};

OidcTestProvider::OidcTestProvider()
    : keys_(std::make_unique<Keys>()) {
    http_.handle("GET", "/.well-known/openid-configuration", [this](const HttpRecord&) {
        const std::string base = toStd(issuer());
        return json(Json{{"issuer", base},
                         {"authorization_endpoint", base + "/authorize"},
                         {"token_endpoint", base + "/token"},
                         {"jwks_uri", base + "/jwks"},
                         {"token_endpoint_auth_methods_supported", {"client_secret_basic"}}});
    });
    http_.handle("GET", "/jwks", [this](const HttpRecord&) {
        // Passing false exports the public part only; the text is C-allocated and freed after
        // parsing.
        char* text = cjose_jwk_to_json(keys_->signing.get(), false, nullptr);
        Json key = Json::parse(text);
        free(text);
        key["use"] = "sig";
        return json(Json{{"keys", Json::array({key})}});
    });
    http_.handle("GET", "/authorize", [this](const HttpRecord& r) { return _authorize(r); });
    http_.handle("POST", "/token", [this](const HttpRecord& r) { return _token(r); });
}

OidcTestProvider::~OidcTestProvider() = default;

QString OidcTestProvider::issuer() const {
    return http_.baseUrl();
}

// Opening for writing truncates the file, so it holds just the secret and a newline. The returned
// value has the form provider=issuer,clientId,secretPath.
QString OidcTestProvider::oidcOption(const QString& provider, const QString& secretPath) const {
    QFile file(secretPath);
    file.open(QIODevice::WriteOnly);
    file.write(clientSecret.toUtf8() + '\n');
    return provider + QLatin1Char('=') + issuer() + QLatin1Char(',') + clientId + QLatin1Char(',') +
           secretPath;
}

// Refuses unless the client id matches, the response type is code, PKCE uses S256 and the scopes
// include openid; otherwise approves without any login page.
HttpAnswer OidcTestProvider::_authorize(const HttpRecord& request) {
    const QUrlQuery q(QUrl(QString::fromLatin1(request.path)));
    if (query(q, "client_id") != clientId || query(q, "response_type") != QLatin1String("code") ||
        query(q, "code_challenge_method") != QLatin1String("S256") ||
        !query(q, "scope").split(QLatin1Char(' ')).contains(QLatin1String("openid")))
        return HttpAnswer::json(400, R"({"error":"invalid_request"})");
    // Codes are numbered from the grants held at the time, so the first is "code-1".
    const QString code = QStringLiteral("code-%1").arg(grants_.size() + 1);
    grants_.insert(code, {query(q, "code_challenge"), query(q, "nonce"), query(q, "redirect_uri")});
    // The redirect URI from the request gets the new code and the caller's state echoed back.
    QUrl back(query(q, "redirect_uri"));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"), code);
    answer.addQueryItem(QStringLiteral("state"), query(q, "state"));
    back.setQuery(answer);
    HttpAnswer redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", back.toEncoded()}};
    return redirect;
}

HttpAnswer OidcTestProvider::_token(const HttpRecord& request) {
    const QUrlQuery form(QString::fromUtf8(request.body));
    // The client's id and secret, form-encoded each, then joined for Basic.
    const QByteArray authorization = request.header("authorization");
    // mid(6) skips "Basic "; the decoded text must split into exactly two parts, each
    // percent-decoded before comparing.
    const QList<QByteArray> pair = QByteArray::fromBase64(authorization.mid(6)).split(':');
    const bool client = authorization.startsWith("Basic ") && pair.size() == 2 &&
                        QUrl::fromPercentEncoding(pair[0]) == clientId &&
                        QUrl::fromPercentEncoding(pair[1]) == clientSecret;
    const auto grant = grants_.constFind(query(form, "code"));
    const QString verifier = query(form, "code_verifier");
    // The verifier's SHA-256, encoded with encodeKey, must equal the challenge stored at
    // /authorize.
    const bool pkce =
        grant != grants_.constEnd() &&
        encodeKey(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)) ==
            grant->challenge;
    // pkce is false for an unknown code, so the short-circuit stops before grant->redirect is
    // read.
    if (!client || !pkce || query(form, "grant_type") != QLatin1String("authorization_code") ||
        query(form, "redirect_uri") != grant->redirect)
        return HttpAnswer::json(400, R"({"error":"invalid_grant"})");
    const QString nonce = grant->nonce;
    // The grant is removed, so each code gives a token once.
    grants_.remove(query(form, "code"));
    ++tokensIssued;
    return json(Json{{"access_token", "at"},
                     {"token_type", "Bearer"},
                     {"id_token", _idToken(nonce).toStdString()}});
}

QByteArray OidcTestProvider::_idToken(const QString& nonce) const {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // An expired token is issued 7200 s ago and expires 600 s after that, 6600 s in the past.
    const qint64 issued = token == Token::expired ? now - 7200 : now;
    const Json claims{{"iss", toStd(issuer())},
                      {"sub", toStd(subject)},
                      {"aud", token == Token::wrongAudience ? "another-app" : toStd(clientId)},
                      {"iat", issued},
                      {"exp", issued + 600},
                      {"nonce", toStd(nonce)},
                      {"name", toStd(name)}};
    return sign(token == Token::badSignature ? keys_->stranger : keys_->signing, claims);
}

// Manual policy hands each 3xx back to visit so it can rewrite the target itself.
TestBrowser::TestBrowser() {
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Each page is recorded in visited before it is fetched. A status outside 300 to 399, or one with
// no target, is returned; after five redirects in a row it gives 0.
QCoro::Task<int> TestBrowser::visit(QUrl page) {
    for (int hop = 0; hop < 5; ++hop) {
        visited.append(page);
        QNetworkReply* reply = network_.get(QNetworkRequest(page));
        co_await reply;
        // Deleted later, because the attributes are read from it below.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status < 300 || status >= 400 || next.isEmpty())
            co_return status;
        // A relative Location is resolved against the current page before rewrite sees it.
        page = rewrite(page.resolved(next));
    }
    co_return 0;
}
