/*
 * Verifies an ID token in a fixed order. It parses the compact JWS with cjose and rejects unlisted
 * algorithms, selects the published signing keys matching the token's kid, and tries each until
 * one verifies. It then parses the payload and checks its claims. The first failing step sets a
 * short error code and returns, so claims are filled only when every check passes. The unique_ptr
 * aliases release the cjose objects on each early return.
 */
#include "id_token_verifier.h"

#include "model/json_read.h"

#include <cjose/header.h>
#include <cjose/jwk.h>
#include <cjose/jws.h>
#include <memory>

namespace {

struct JwsFree {
    void operator()(cjose_jws_t* jws) const { cjose_jws_release(jws); }
};
struct JwkFree {
    void operator()(cjose_jwk_t* jwk) const { cjose_jwk_release(jwk); }
};
using Jws = std::unique_ptr<cjose_jws_t, JwsFree>;
using Jwk = std::unique_ptr<cjose_jwk_t, JwkFree>;

// Comparison is exact and case-sensitive; any other alg fails, including a missing one, which
// arrives as an empty string.
bool allowedAlgorithm(const QString& alg) {
    for (const char* known :
         {"RS256", "RS384", "RS512", "PS256", "PS384", "PS512", "ES256", "ES384", "ES512"})
        if (alg == QLatin1String(known))
            return true;
    return false;
}

// Reads only the protected header; an absent header or member gives a null QString, which matches
// no algorithm and counts as naming no kid.
QString headerText(cjose_jws_t* jws, const char* name) {
    cjose_header_t* header = cjose_jws_get_protected(jws);
    const char* value = header ? cjose_header_get(header, name, nullptr) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The published keys the token may be signed with: those for signing whose key
// id is the token's (all of them when the token names none).
QList<Json> candidates(const Json& keys, const QString& kid) {
    QList<Json> out;
    const Json* list = jread::member(keys, "keys");
    if (!list || !list->is_array())
        return out;
    for (const Json& key : *list) {
        // A key without "use" counts as a signing key; array entries that are not objects are
        // skipped.
        const QString use = jread::textOr(key, "use", QStringLiteral("sig"));
        if (!key.is_object() || use != QLatin1String("sig"))
            continue;
        if (kid.isEmpty() || jread::textOr(key, "kid", QString()) == kid)
            out.append(key);
    }
    return out;
}

// "aud" may be one string or an array of strings; non-string items in the array are ignored, and
// any other shape fails.
bool audienceHas(const Json& claims, const QString& clientId) {
    const Json* aud = jread::member(claims, "aud");
    if (aud && aud->is_string())
        return toQ(aud->get<std::string>()) == clientId;
    if (!aud || !aud->is_array())
        return false;
    for (const Json& one : *aud)
        if (one.is_string() && toQ(one.get<std::string>()) == clientId)
            return true;
    return false;
}

QString code(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

IdTokenVerifier::IdTokenVerifier(QString issuer, QString clientId)
    : issuer_(std::move(issuer))
    , clientId_(std::move(clientId)) {}

IdTokenCheck IdTokenVerifier::check(const QByteArray& token, const Json& keys, const QString& nonce,
                                    const QDateTime& now) const {
    IdTokenCheck out;
    Jws jws(cjose_jws_import(token.constData(), size_t(token.size()), nullptr));
    if (!jws || !allowedAlgorithm(headerText(jws.get(), "alg"))) {
        out.error = code("id_token_invalid");
        return out;
    }
    const QList<Json> tried = candidates(keys, headerText(jws.get(), "kid"));
    if (tried.isEmpty()) {
        out.error = code("key_unknown");
        return out;
    }
    bool verified = false;
    // Each candidate is serialized back to JSON text for cjose; keys cjose cannot import are
    // skipped, and the first key that verifies ends the loop.
    for (const Json& key : tried) {
        const std::string text = key.dump();
        Jwk jwk(cjose_jwk_import(text.data(), text.size(), nullptr));
        if (jwk && cjose_jws_verify(jws.get(), jwk.get(), nullptr)) {
            verified = true;
            break;
        }
    }
    uint8_t* payload = nullptr;
    size_t length = 0;
    if (!verified || !cjose_jws_get_plaintext(jws.get(), &payload, &length, nullptr)) {
        out.error = code("signature_invalid");
        return out;
    }
    // The payload bytes are copied into a QByteArray while jws still holds them.
    const std::optional<Json> claims =
        parseJson(QByteArray(reinterpret_cast<const char*>(payload), qsizetype(length)));
    if (!claims || !claims->is_object()) {
        out.error = code("id_token_invalid");
        return out;
    }
    out.error = _claimsError(*claims, nonce, now);
    if (out.error.isEmpty())
        out.claims = *claims;
    return out;
}

QString IdTokenVerifier::_claimsError(const Json& claims, const QString& nonce,
                                      const QDateTime& now) const {
    if (jread::textOr(claims, "iss", QString()) != issuer_)
        return code("issuer_invalid");
    if (!audienceHas(claims, clientId_))
        return code("audience_invalid");
    // With several audiences the token must have been issued to this client.
    const Json* aud = jread::member(claims, "aud");
    if (aud->is_array() && aud->size() > 1 && jread::textOr(claims, "azp", QString()) != clientId_)
        return code("audience_invalid");
    const qint64 seconds = now.toSecsSinceEpoch();
    const std::optional<std::int64_t> exp = jread::integer(jread::member(claims, "exp"));
    const std::optional<std::int64_t> iat = jread::integer(jread::member(claims, "iat"));
    // With leeway 60 and now 1000, exp 940 fails (940+60 <= 1000) and exp 941 passes; iat 1061
    // fails as issued in the future, while iat 1060 passes. A missing exp fails; a missing iat is
    // allowed.
    if (!exp || *exp + kLeewaySeconds <= seconds || (iat && *iat - kLeewaySeconds > seconds))
        return code("token_expired");
    // An empty expected nonce fails too, so passing no nonce never skips this check.
    if (nonce.isEmpty() || jread::textOr(claims, "nonce", QString()) != nonce)
        return code("nonce_invalid");
    if (jread::textOr(claims, "sub", QString()).isEmpty())
        return code("id_token_invalid");
    return QString();
}
