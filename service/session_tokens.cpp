/*
 * Issues, resolves and ends bearer sessions kept in the sessions table of the service database.
 * issue stores only the token's SHA-256 hex, so accountOf and revoke hash the presented token
 * again to find its row. accountOf also ends sessions that have been idle too long, and it moves
 * the last-use time forward no more than once an hour.
 */
#include "session_tokens.h"

#include "identity/device_key.h"
#include "model/iso_time.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace {
constexpr qint64 kIdleSeconds = SessionTokens::kIdleDays * 24 * 3600;
// A session's last use is written at most this often, not on every request.
constexpr qint64 kTouchSeconds = 3600;
} // namespace

SessionTokens::SessionTokens(ServiceDb& db)
    : db_(db) {}

QString SessionTokens::tokenHash(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SessionTokens::issue(const QString& accountId, const QString& method) {
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    const QString token = encodeKey(bytes);
    // created_at is stored as ISO text, while used_at is stored as epoch seconds so that accountOf
    // can compare it with plain arithmetic.
    db_.sql()
        .prepare("INSERT INTO sessions (token_hash, account_id, method, created_at, used_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindText(1, tokenHash(token))
        .bindText(2, accountId)
        .bindText(3, method)
        .bindText(4, isoUtc(utcNow()))
        .bindInt(5, utcNow().toSecsSinceEpoch())
        .run();
    return token;
}

std::optional<QString> SessionTokens::accountOf(const QString& token) {
    if (token.isEmpty())
        return std::nullopt;
    const QString hash = tokenHash(token);
    SqliteStatement st =
        db_.sql().prepare("SELECT account_id, used_at FROM sessions WHERE token_hash = ?1");
    st.bindText(1, hash);
    if (!st.step())
        return std::nullopt;
    const QString account = st.text(0);
    const qint64 usedAt = st.integer(1);
    const qint64 now = utcNow().toSecsSinceEpoch();
    // kIdleSeconds is 30 × 86,400 = 2,592,000. A session last used exactly that long ago already
    // counts as expired, and its row is deleted so the next lookup finds nothing.
    if (usedAt <= now - kIdleSeconds) {
        revoke(token);
        return std::nullopt;
    }
    // Example: a session used 90 minutes ago is rewritten with now, while one used 20 minutes ago
    // is left alone, which saves a write on most requests.
    if (usedAt <= now - kTouchSeconds)
        db_.sql()
            .prepare("UPDATE sessions SET used_at = ?2 WHERE token_hash = ?1")
            .bindText(1, hash)
            .bindInt(2, now)
            .run();
    return account;
}

int SessionTokens::revokeAccount(const QString& accountId) {
    db_.sql().prepare("DELETE FROM sessions WHERE account_id = ?1").bindText(1, accountId).run();
    // changes() reports this DELETE's row count, so it must be read before any other statement
    // runs on the connection.
    return db_.sql().changes();
}

bool SessionTokens::revoke(const QString& token) {
    db_.sql()
        .prepare("DELETE FROM sessions WHERE token_hash = ?1")
        .bindText(1, tokenHash(token))
        .run();
    return db_.sql().changes() > 0;
}
