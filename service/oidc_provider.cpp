/*
 * Talks to one OpenID Connect provider through the shared network manager. Discovery fills in the
 * authorization, token and key endpoints, authorizationUrl builds the code-flow page from them,
 * and finish exchanges the code and checks the ID token. Every network call goes through _fetch,
 * which yields a JSON object only for an HTTP 200 answer. Discovery is cached only after it
 * succeeds, so a failed discovery is tried again on the next call. The provider's keys are not
 * fetched until the verifier reports an unknown key.
 */
#include "oidc_provider.h"

#include "identity/auth_api.h"
#include "model/iso_time.h"
#include "model/json_read.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

// Percent-encodes the text and returns it as Latin-1, since the encoded form is plain ASCII. Used
// both for the Basic credentials and for query values.
QString pct(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// An endpoint named by the discovery document: https (http only on loopback).
QUrl endpoint(const Json& document, const char* key) {
    // A missing member gives an empty URL, and StrictMode makes malformed text invalid. Either
    // way, the result is an empty QUrl unless acceptableWebUrl passes it.
    const QUrl url(jread::textOr(document, key, QString()), QUrl::StrictMode);
    return acceptableWebUrl(url) ? url : QUrl();
}

// True only when the member is an array holding value as a string. A missing member or a non-array
// counts as not listed.
bool listed(const Json& document, const char* key, const char* value) {
    const Json* list = jread::member(document, key);
    if (!list || !list->is_array())
        return false;
    for (const Json& one : *list)
        if (one.is_string() && one.get<std::string>() == value)
            return true;
    return false;
}

} // namespace

OidcProvider::OidcProvider(OidcSetting setting, QNetworkAccessManager& network)
    : setting_(std::move(setting))
    , network_(network)
    , verifier_(setting_.issuer.toString(), setting_.clientId) {}

QCoro::Task<std::optional<Json>> OidcProvider::_fetch(QUrl url, std::optional<QByteArray> form) {
    QNetworkRequest request(url);
    // The transfer is aborted when no data moves for timeoutMs.
    request.setTransferTimeout(timeoutMs);
    // Answers come from the provider's own origin, never from where it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("accept", "application/json");
    QNetworkReply* reply = nullptr;
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Without the secret in the body, the credentials go as HTTP Basic: each part
        // percent-encoded, joined by a colon, then Base64.
        if (!secretInBody_)
            request.setRawHeader(
                "authorization",
                "Basic " + (pct(setting_.clientId) + QLatin1Char(':') + pct(setting_.clientSecret))
                               .toUtf8()
                               .toBase64());
        reply = network_.post(request, *form);
    } else {
        reply = network_.get(request);
    }
    co_await reply;
    // deleteLater takes effect only after control returns to the event loop, so the reply can
    // still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<Json> body = parseJson(reply->readAll());
    // A status other than 200, unparsable text and a non-object body all give none, so callers see
    // a single kind of failure.
    if (status != 200 || !body || !body->is_object())
        co_return std::nullopt;
    co_return body;
}

QCoro::Task<bool> OidcProvider::_discover() {
    if (discovered_)
        co_return true;
    // Trailing slashes come off the issuer path before the well-known suffix. For example,
    // "/realm/" becomes "/realm/.well-known/openid-configuration".
    QUrl url = setting_.issuer;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/.well-known/openid-configuration"));
    const std::optional<Json> document = co_await _fetch(url, std::nullopt);
    // The document must name the configured issuer exactly, compared as text, or discovery fails
    // and nothing is cached.
    if (!document || jread::textOr(*document, "issuer", QString()) != setting_.issuer.toString())
        co_return false;
    authorize_ = endpoint(*document, "authorization_endpoint");
    token_ = endpoint(*document, "token_endpoint");
    keysUrl_ = endpoint(*document, "jwks_uri");
    // A missing or refused endpoint leaves discovered_ false. The endpoint fields are set again on
    // the next try.
    if (authorize_.isEmpty() || token_.isEmpty() || keysUrl_.isEmpty())
        co_return false;
    // client_secret_basic is the default; the body only for a provider that
    // takes nothing else.
    secretInBody_ =
        listed(*document, "token_endpoint_auth_methods_supported", "client_secret_post") &&
        !listed(*document, "token_endpoint_auth_methods_supported", "client_secret_basic");
    discovered_ = true;
    co_return true;
}

// A failed fetch leaves the old key set in place. A successful one replaces it whole.
QCoro::Task<bool> OidcProvider::_fetchKeys() {
    const std::optional<Json> keys = co_await _fetch(keysUrl_, std::nullopt);
    if (!keys)
        co_return false;
    keys_ = *keys;
    co_return true;
}

QCoro::Task<std::optional<QUrl>>
OidcProvider::authorizationUrl(QString state, QString nonce, QString codeChallenge, QUrl redirect) {
    // An unreachable provider gives none rather than a partly built page.
    if (!co_await _discover())
        co_return std::nullopt;
    QUrl page = authorize_;
    QUrlQuery query(page);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), pct(setting_.clientId));
    query.addQueryItem(QStringLiteral("redirect_uri"), pct(redirect.toString()));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid%20profile"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("nonce"), nonce);
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    page.setQuery(query);
    co_return page;
}

QCoro::Task<IdTokenCheck> OidcProvider::finish(QString code, QString codeVerifier, QString nonce,
                                               QUrl redirect) {
    IdTokenCheck failed;
    failed.error = QStringLiteral("provider_failed");
    if (!co_await _discover())
        co_return failed;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), pct(code));
    form.addQueryItem(QStringLiteral("redirect_uri"), pct(redirect.toString()));
    form.addQueryItem(QStringLiteral("code_verifier"), pct(codeVerifier));
    form.addQueryItem(QStringLiteral("client_id"), pct(setting_.clientId));
    if (secretInBody_)
        form.addQueryItem(QStringLiteral("client_secret"), pct(setting_.clientSecret));
    const std::optional<Json> tokens =
        co_await _fetch(token_, form.query(QUrl::FullyEncoded).toLatin1());
    // A failed token reply and a reply without id_token both end in the generic provider_failed.
    const QByteArray idToken =
        tokens ? jread::textOr(*tokens, "id_token", QString()).toLatin1() : QByteArray();
    if (idToken.isEmpty())
        co_return failed;
    // The time is read for each check, so the retry after fetching keys uses a fresh time.
    IdTokenCheck check = verifier_.check(idToken, keys_, nonce, utcNow());
    // Keys rotate: a token signed by a key not yet seen sends for the keys once.
    if (check.error == QLatin1String("key_unknown")) {
        // Keys are fetched at most once per finish. A second key_unknown is returned as it is.
        if (!co_await _fetchKeys())
            co_return failed;
        check = verifier_.check(idToken, keys_, nonce, utcNow());
    }
    co_return check;
}
