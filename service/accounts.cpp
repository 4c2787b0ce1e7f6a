/*
 * Wraps the service's accounts table. Every lookup goes through _one, which selects the same seven
 * columns and reads them by position into an Account. Every creation goes through _create or
 * upsertKey, which insert a row and then read it back with byId. The setters update one row by id,
 * and sessionAnswer builds the reply sent after a sign-in.
 */
#include "accounts.h"

#include "model/iso_time.h"

#include <sodium.h>

namespace {

// The order here must match readAccount's indexes 0 to 6 and Account's field order; COALESCE turns
// a null staff_id into an empty string for column 4.
const char* const kColumns =
    "id, method, display_name, handle, COALESCE(staff_id, ''), review, review_note";

Account readAccount(const SqliteStatement& st) {
    return Account{st.text(0), st.text(1), st.text(2), st.text(3),
                   st.text(4), st.text(5), st.text(6)};
}

// Fills the buffer from libsodium's random source and hex-encodes it, so the text is twice as long
// as bytes, e.g. 12 bytes give 24 characters.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(raw.toHex());
}

} // namespace

Accounts::Accounts(ServiceDb& db)
    : db_(db) {}

// where is pasted into the SQL text and must use ?1 as its only parameter; value is bound, not
// spliced. Only the first matching row is read; no row gives none.
std::optional<Account> Accounts::_one(const char* where, const QString& value) {
    const std::string sql = std::string("SELECT ") + kColumns + " FROM accounts WHERE " + where;
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindText(1, value);
    if (!st.step())
        return std::nullopt;
    return readAccount(st);
}

std::optional<Account> Accounts::byId(const QString& id) {
    return _one("id = ?1", id);
}

std::optional<Account> Accounts::byEmail(const QString& email) {
    return _one("email = ?1", email);
}

std::optional<Account> Accounts::byPhone(const QString& phone) {
    return _one("phone = ?1", phone);
}

// None both when no account has this e-mail and when its hash column is null, as for accounts
// created with an empty hash, which NULLIF stores as null.
std::optional<QString> Accounts::passwordHash(const QString& email) {
    SqliteStatement st = db_.sql().prepare("SELECT password_hash FROM accounts WHERE email = ?1");
    st.bindText(1, email);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.text(0);
}

Account Accounts::_create(const QString& method, const QString& displayName, const QString& email,
                          const QString& phone, const QString& passwordHash) {
    // The id is "u_" plus 24 hex characters, and the handle is its first eight hex characters,
    // e.g. "u_3fa9c01b…" gives the handle "3fa9c01b".
    const QString id = QStringLiteral("u_") + randomHex(12);
    const QString handle = id.mid(2, 8);
    // NULLIF stores an empty e-mail, phone or hash as NULL, so an account created without one
    // holds null rather than an empty string.
    SqliteStatement st = db_.sql().prepare(
        "INSERT INTO accounts (id, method, display_name, handle, email, phone, password_hash, "
        "created_at) VALUES (?1, ?2, ?3, ?4, NULLIF(?5, ''), NULLIF(?6, ''), NULLIF(?7, ''), ?8)");
    st.bindText(1, id)
        .bindText(2, method)
        .bindText(3, displayName.isEmpty() ? handle : displayName)
        .bindText(4, handle)
        .bindText(5, email)
        .bindText(6, phone)
        .bindText(7, passwordHash)
        .bindText(8, isoUtc(utcNow()));
    st.run();
    // The returned row is the one just inserted, read back through byId; the dereference assumes
    // the insert left that row in place.
    return *byId(id);
}

Account Accounts::createEmail(const QString& email, const QString& passwordHash,
                              const QString& displayName) {
    return _create(QStringLiteral("email"), displayName, email, QString(), passwordHash);
}

Account Accounts::createPhone(const QString& phone) {
    return _create(QStringLiteral("whatsapp"), QString(), QString(), phone, QString());
}

Account Accounts::createNamed(const QString& method, const QString& displayName) {
    return _create(method, displayName, QString(), QString(), QString());
}

// A new id is inserted with method 'key'. On a conflict only display_name changes, and only when
// name is non-empty, so an existing row's handle and method stay as they were.
Account Accounts::upsertKey(const QString& id, const QString& handle, const QString& name) {
    SqliteStatement st =
        db_.sql().prepare("INSERT INTO accounts (id, method, display_name, handle, created_at) "
                          "VALUES (?1, 'key', ?2, ?3, ?4) "
                          "ON CONFLICT(id) DO UPDATE SET display_name = "
                          "CASE WHEN ?5 = '' THEN display_name ELSE ?5 END");
    st.bindText(1, id)
        .bindText(2, name.isEmpty() ? handle : name)
        .bindText(3, handle)
        .bindText(4, isoUtc(utcNow()))
        .bindText(5, name);
    st.run();
    return *byId(id);
}

void Accounts::setStaffId(const QString& id, const QString& staffId) {
    db_.sql()
        .prepare("UPDATE accounts SET staff_id = ?2 WHERE id = ?1")
        .bindText(1, id)
        .bindText(2, staffId)
        .run();
}

void Accounts::setReview(const QString& id, const QString& review, const QString& note) {
    db_.sql()
        .prepare("UPDATE accounts SET review = ?2, review_note = ?3 WHERE id = ?1")
        .bindText(1, id)
        .bindText(2, review)
        .bindText(3, note)
        .run();
}

// method comes from the caller rather than from account.method, so the answer shows whichever
// method the caller passes.
Json Accounts::sessionAnswer(const Account& account, const QString& method, const QString& token) {
    Json user = Json::object();
    user["id"] = toStd(account.id);
    user["method"] = toStd(method);
    user["displayName"] = toStd(account.displayName);
    user["handle"] = toStd(account.handle);
    Json answer = Json::object();
    answer["user"] = std::move(user);
    answer["token"] = toStd(token);
    return answer;
}
