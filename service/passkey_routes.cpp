/*
 * Serves WebAuthn passkey registration and login over four POST routes, each answering
 * passkey_unconfigured while no verifier exists. A start route stores a random challenge of its
 * kind in passkey_challenges and answers with it and the relying party id. The matching finish
 * route takes the challenge out of the table before anything else is checked, then has the
 * verifier check the browser's data. Registration stores the new credential under a freshly
 * created account, while login stores the new sign count and issues a session token. Only login
 * goes through the sign-in limiter.
 */
#include "passkey_routes.h"

#include "identity/device_key.h"
#include "model/iso_time.h"
#include "model/json_read.h"

#include <sodium.h>

namespace {

// The random bytes come back as key text. A size of 32 gives a challenge and 16 a user handle.
QString randomKeyText(int size) {
    QByteArray raw(size, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return encodeKey(raw);
}

// A member sent in key text form, decoded; empty when absent or not Base64.
QByteArray decodedMember(const Json& body, const char* key) {
    return decodeKey(jread::textOr(body, key, QString())).value_or(QByteArray());
}

// Every refusal answers 401 with its code as the error.
QHttpServerResponse refused(const QString& code) {
    return errorReply(code.toLatin1().constData(), HttpStatus::Unauthorized);
}

} // namespace

PasskeyRoutes::PasskeyRoutes(AuthContext context, const QString& rpId, const QString& origin)
    : ctx_(context) {
    // verifier_ stays empty for an empty rpId, and the wrapper in install checks it on every call.
    if (!rpId.isEmpty())
        verifier_.emplace(rpId, origin);
}

void PasskeyRoutes::install(ServiceRouter& router) {
    // Wraps a member step in a handler that checks verifier_ first, so the steps below may
    // dereference verifier_ without checking it again.
    const auto configured = [this](QHttpServerResponse (PasskeyRoutes::*step)(const ServiceCall&)) {
        return [this, step](const ServiceCall& call) {
            if (!verifier_)
                return errorReply("passkey_unconfigured", HttpStatus::ServiceUnavailable);
            return (this->*step)(call);
        };
    };
    router.post("/v1/auth/passkey/register/start", configured(&PasskeyRoutes::_registerStart));
    router.post("/v1/auth/passkey/register/finish", configured(&PasskeyRoutes::_registerFinish));
    router.post("/v1/auth/passkey/login/start", configured(&PasskeyRoutes::_loginStart));
    router.post("/v1/auth/passkey/login/finish", configured(&PasskeyRoutes::_loginFinish));
}

QString PasskeyRoutes::_issue(const char* kind, const QString& name) {
    const QString challenge = randomKeyText(32);
    const qint64 now = utcNow().toSecsSinceEpoch();
    // Each issue first deletes rows whose expiry has passed, so stale challenges do not pile up.
    ctx_.db.sql()
        .prepare("DELETE FROM passkey_challenges WHERE expires_at <= ?1")
        .bindInt(1, now)
        .run();
    // With the default 120 seconds, a challenge issued at second 1000 expires at 1120. _take
    // accepts it up to second 1119.
    ctx_.db.sql()
        .prepare("INSERT INTO passkey_challenges (challenge, kind, name, expires_at) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bindText(1, challenge)
        .bindText(2, QString::fromLatin1(kind))
        .bindText(3, name)
        .bindInt(4, now + challengeSeconds)
        .run();
    return challenge;
}

std::optional<QString> PasskeyRoutes::_take(const QString& challenge, const char* kind) {
    // DELETE with RETURNING removes the row as it is read, so a challenge found here is gone
    // whether or not it turns out live.
    SqliteStatement st = ctx_.db.sql().prepare(
        "DELETE FROM passkey_challenges WHERE challenge = ?1 RETURNING kind, name, expires_at");
    st.bindText(1, challenge);
    if (!st.step())
        return std::nullopt;
    // Live means the kind matches and the expiry is strictly later than now.
    const bool live =
        st.text(0) == QLatin1String(kind) && st.integer(2) > utcNow().toSecsSinceEpoch();
    const QString name = st.text(1);
    st.run();
    if (!live)
        return std::nullopt;
    return name;
}

std::optional<StoredPasskey> PasskeyRoutes::_stored(const QString& credentialId,
                                                    QString& accountId) {
    SqliteStatement st =
        ctx_.db.sql().prepare("SELECT account_id, algorithm, public_key, sign_count FROM passkeys "
                              "WHERE credential_id = ?1");
    st.bindText(1, credentialId);
    if (!st.step())
        return std::nullopt;
    accountId = st.text(0);
    // A stored key that fails to decode becomes empty bytes rather than an error.
    return StoredPasskey{int(st.integer(1)), decodeKey(st.text(2)).value_or(QByteArray()),
                         quint32(st.integer(3))};
}

QHttpServerResponse PasskeyRoutes::_registerStart(const ServiceCall& call) {
    const QString name = normalizeKeyName(jread::textOr(call.body, "name", QString()));
    Json answer = Json::object();
    answer["challenge"] = toStd(_issue("register", name));
    answer["rpId"] = toStd(verifier_->rpId());
    // A fresh user handle: each registration makes its own account.
    answer["userId"] = toStd(randomKeyText(16));
    return jsonReply(answer);
}

QHttpServerResponse PasskeyRoutes::_registerFinish(const ServiceCall& call) {
    const QString challenge = jread::textOr(call.body, "challenge", QString());
    // The challenge is spent before the verifier runs, so a failed finish needs a fresh start.
    const std::optional<QString> name = _take(challenge, "register");
    if (!name)
        return refused(QStringLiteral("challenge_invalid"));
    const RegistrationCheck check =
        verifier_->checkRegistration(challenge, decodedMember(call.body, "clientDataJSON"),
                                     decodedMember(call.body, "attestationObject"));
    if (!check.error.isEmpty())
        return refused(check.error);
    const QString credentialId = encodeKey(check.credentialId);
    QString existing;
    // A credential id already stored is refused with 409 before any account is created.
    if (_stored(credentialId, existing))
        return errorReply("credential_taken", HttpStatus::Conflict);
    // The account is created before its passkey row is written, and the session names the
    // account's own method.
    const Account account = ctx_.accounts.createNamed(QStringLiteral("passkey"), *name);
    ctx_.db.sql()
        .prepare("INSERT INTO passkeys (credential_id, account_id, algorithm, public_key, "
                 "sign_count, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindText(1, credentialId)
        .bindText(2, account.id)
        .bindInt(3, check.passkey.algorithm)
        .bindText(4, encodeKey(check.passkey.publicKey))
        .bindInt(5, check.passkey.signCount)
        .bindText(6, isoUtc(utcNow()))
        .run();
    const QString token = ctx_.tokens.issue(account.id, account.method);
    return jsonReply(Accounts::sessionAnswer(account, account.method, token));
}

QHttpServerResponse PasskeyRoutes::_loginStart(const ServiceCall&) {
    Json answer = Json::object();
    answer["challenge"] = toStd(_issue("login", QString()));
    answer["rpId"] = toStd(verifier_->rpId());
    return jsonReply(answer);
}

QHttpServerResponse PasskeyRoutes::_loginFinish(const ServiceCall& call) {
    const QString credentialId = encodeKey(decodedMember(call.body, "id"));
    const QString address = call.client;
    // The limiter is asked with the client address and with a key built from the credential id.
    const QString who = QStringLiteral("passkey:") + credentialId;
    const QDateTime now = utcNow();
    if (!ctx_.limiter.allows(address, who, now))
        return errorReply("rate_limited", HttpStatus::TooManyRequests);
    // Each failure after the limiter check is recorded against both the address and the
    // credential. The rate-limited answer itself is not recorded.
    const auto fail = [&](const QString& code) {
        ctx_.limiter.fail(address, who, now);
        return refused(code);
    };
    const QString challenge = jread::textOr(call.body, "challenge", QString());
    // The challenge is taken before the credential is looked up, so even an unknown credential
    // spends it.
    if (!_take(challenge, "login"))
        return fail(QStringLiteral("challenge_invalid"));
    QString accountId;
    const std::optional<StoredPasskey> stored = _stored(credentialId, accountId);
    if (!stored)
        return fail(QStringLiteral("credential_unknown"));
    const AssertionCheck check =
        verifier_->checkAssertion(challenge, decodedMember(call.body, "clientDataJSON"),
                                  decodedMember(call.body, "authenticatorData"),
                                  decodedMember(call.body, "signature"), *stored);
    if (!check.error.isEmpty())
        return fail(check.error);
    // The credential's failures are cleared only once the assertion checks out.
    ctx_.limiter.succeed(who);
    ctx_.db.sql()
        .prepare("UPDATE passkeys SET sign_count = ?2 WHERE credential_id = ?1")
        .bindText(1, credentialId)
        .bindInt(2, check.signCount)
        .run();
    const std::optional<Account> account = ctx_.accounts.byId(accountId);
    // A passkey whose account is gone counts as a failure, although its sign count has already
    // been updated.
    if (!account)
        return fail(QStringLiteral("credential_unknown"));
    const QString token = ctx_.tokens.issue(account->id, QStringLiteral("passkey"));
    return jsonReply(Accounts::sessionAnswer(*account, QStringLiteral("passkey"), token));
}
