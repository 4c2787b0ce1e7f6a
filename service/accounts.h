#pragma once

#include "service_db.h"

#include "model/json_text.h"

#include <QString>
#include <optional>

// A signed-up user as the service knows them.
struct Account {
    QString id;
    QString method;
    QString displayName;
    QString handle;
    QString staffId;
    QString review;
    QString reviewNote;
};

// The accounts table: lookups by each sign-in identity, and the session answer.
class Accounts {
public:
    explicit Accounts(ServiceDb& db);

    std::optional<Account> byId(const QString& id);
    std::optional<Account> byEmail(const QString& email);
    std::optional<Account> byPhone(const QString& phone);
    // The stored password hash of an e-mail account, or none.
    std::optional<QString> passwordHash(const QString& email);

    Account createEmail(const QString& email, const QString& passwordHash,
                        const QString& displayName);
    Account createPhone(const QString& phone);
    // An account known only by a passkey or an outside provider; an empty name
    // shows the handle.
    Account createNamed(const QString& method, const QString& displayName);
    // The key account for a public key: created on first sign-in; a non-empty
    // name replaces the shown name.
    Account upsertKey(const QString& id, const QString& handle, const QString& name);

    void setStaffId(const QString& id, const QString& staffId);
    void setReview(const QString& id, const QString& review, const QString& note);

    // {"user": {"id", "method", "displayName", "handle"}, "token"}
    static Json sessionAnswer(const Account& account, const QString& method, const QString& token);

private:
    std::optional<Account> _one(const char* sql, const QString& value);
    Account _create(const QString& method, const QString& displayName, const QString& email,
                    const QString& phone, const QString& passwordHash);

    ServiceDb& db_;
};
