/*
 * Signs a device in with its Ed25519 key in two calls. challenge stores a random 32-byte challenge
 * bound to the public key with an expiry. finish consumes that challenge, checks a detached
 * signature over keyProofMessage, upserts the key's account and issues a session token. finish is
 * rate limited by client address and by key, and each failed attempt is reported for both.
 */
#include "key_auth.h"

#include "identity/device_key.h"
#include "model/iso_time.h"
#include "model/json_read.h"

#include <sodium.h>

namespace {

// The canonical key text of a 32-byte public key, or none.
std::optional<QByteArray> publicKeyOf(const Json& body) {
    // Anything not decoding to exactly 32 bytes is rejected, so both endpoints store and compare
    // the same encoded text.
    const auto key = decodeKey(jread::textOr(body, "publicKey", QString()));
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    return key;
}

Json challengeAnswer(const QString& challenge) {
    Json answer = Json::object();
    answer["challenge"] = toStd(challenge);
    return answer;
}

} // namespace

KeyAuth::KeyAuth(AuthContext context)
    : ctx_(context) {}

void KeyAuth::install(ServiceRouter& router) {
    router.post("/v1/auth/key/challenge", [this](const ServiceCall& c) { return _challenge(c); });
    router.post("/v1/auth/key/finish", [this](const ServiceCall& c) { return _finish(c); });
}

QHttpServerResponse KeyAuth::_challenge(const ServiceCall& call) {
    const auto key = publicKeyOf(call.body);
    if (!key)
        return errorReply("key_invalid", HttpStatus::BadRequest);
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    const QString challenge = encodeKey(bytes);
    const qint64 now = utcNow().toSecsSinceEpoch();
    // Expired challenges are purged whenever a new one is issued; this purge is what keeps the
    // table from growing.
    ctx_.db.sql()
        .prepare("DELETE FROM key_challenges WHERE expires_at <= ?1")
        .bindInt(1, now)
        .run();
    ctx_.db.sql()
        .prepare("INSERT INTO key_challenges (challenge, public_key, expires_at) "
                 "VALUES (?1, ?2, ?3)")
        .bindText(1, challenge)
        .bindText(2, encodeKey(*key))
        .bindInt(3, now + challengeSeconds)
        .run();
    return jsonReply(challengeAnswer(challenge));
}

bool KeyAuth::_takeChallenge(const QString& challenge, const QString& publicKey) {
    SqliteStatement st = ctx_.db.sql().prepare(
        "DELETE FROM key_challenges WHERE challenge = ?1 RETURNING public_key, expires_at");
    st.bindText(1, challenge);
    if (!st.step())
        return false;
    const bool valid = st.text(0) == publicKey && st.integer(1) > utcNow().toSecsSinceEpoch();
    st.run();
    return valid;
}

QHttpServerResponse KeyAuth::_finish(const ServiceCall& call) {
    const auto key = publicKeyOf(call.body);
    if (!key)
        return errorReply("key_invalid", HttpStatus::BadRequest);
    const QString keyText = encodeKey(*key);
    const QString address = call.client;
    const QString who = QStringLiteral("key:") + keyText;
    const QDateTime now = utcNow();
    // The limiter is consulted before the challenge is taken, so a rate-limited request does not
    // use up a valid challenge.
    if (!ctx_.limiter.allows(address, who, now))
        return errorReply("rate_limited", HttpStatus::TooManyRequests);
    const QString challenge = jread::textOr(call.body, "challenge", QString());
    if (!_takeChallenge(challenge, keyText)) {
        ctx_.limiter.fail(address, who, now);
        return errorReply("challenge_invalid", HttpStatus::Unauthorized);
    }
    const QString name = jread::textOr(call.body, "name", QString());
    const auto signature = decodeKey(jread::textOr(call.body, "signature", QString()));
    // The signed message includes the name, so a changed name fails verification.
    const QByteArray message = keyProofMessage(challenge, name, keyText).toUtf8();
    const bool proven =
        signature && signature->size() == crypto_sign_BYTES &&
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    quint64(message.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData())) == 0;
    if (!proven) {
        ctx_.limiter.fail(address, who, now);
        return errorReply("signature_invalid", HttpStatus::Unauthorized);
    }
    ctx_.limiter.succeed(who);
    // The account id and handle are derived from the key bytes alone; only the name comes from the
    // request.
    const Account account =
        ctx_.accounts.upsertKey(keyAccountId(*key), keyHandle(*key), normalizeKeyName(name));
    const QString token = ctx_.tokens.issue(account.id, QStringLiteral("key"));
    return jsonReply(Accounts::sessionAnswer(account, QStringLiteral("key"), token));
}
