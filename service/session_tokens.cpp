#include "session_tokens.h"

#include "identity/device_key.h"
#include "model/iso_time.h"

#include <QCryptographicHash>
#include <sodium.h>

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
    db_.sql()
        .prepare("INSERT INTO sessions (token_hash, account_id, method, created_at) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bindText(1, tokenHash(token))
        .bindText(2, accountId)
        .bindText(3, method)
        .bindText(4, isoUtc(utcNow()))
        .run();
    return token;
}

std::optional<QString> SessionTokens::accountOf(const QString& token) {
    if (token.isEmpty())
        return std::nullopt;
    SqliteStatement st = db_.sql().prepare("SELECT account_id FROM sessions WHERE token_hash = ?1");
    st.bindText(1, tokenHash(token));
    if (!st.step())
        return std::nullopt;
    return st.text(0);
}

bool SessionTokens::revoke(const QString& token) {
    db_.sql()
        .prepare("DELETE FROM sessions WHERE token_hash = ?1")
        .bindText(1, tokenHash(token))
        .run();
    return db_.sql().changes() > 0;
}
