#pragma once

#include "service_db.h"

#include <QString>
#include <optional>

// Bearer tokens: 32 random bytes in URL-safe Base64, stored only as their
// SHA-256, so a copy of the database signs nobody in. A token unused for
// kIdleDays ends.
class SessionTokens {
public:
    static constexpr qint64 kIdleDays = 30;

    explicit SessionTokens(ServiceDb& db);

    QString issue(const QString& accountId, const QString& method);
    std::optional<QString> accountOf(const QString& token);
    // True when the token named a session.
    bool revoke(const QString& token);
    // Ends every session of an account; the number ended.
    int revokeAccount(const QString& accountId);

    static QString tokenHash(const QString& token);

private:
    ServiceDb& db_;
};
