/*
 * Phone sign-in by one-time code. _start stores a hashed six-digit code per phone with an expiry
 * and a try count, replacing any pending one. _verify first passes the rate limiter, then consumes
 * the code through _takeCode in one transaction, then finds or creates the account and issues a
 * session token.
 */
#include "whatsapp_auth.h"

#include "model/iso_time.h"
#include "model/json_read.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace {

// The phone is hashed together with the code, so the same code stored for two phones gives
// different hashes; only this hex digest is kept in the table.
QString codeHash(const QString& phone, const QString& code) {
    return QString::fromLatin1(QCryptographicHash::hash((phone + QLatin1Char('\n') + code).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

Json devCodeAnswer(const QString& code) {
    Json answer = Json::object();
    answer["sent"] = true;
    answer["devCode"] = toStd(code);
    return answer;
}

} // namespace

WhatsAppAuth::WhatsAppAuth(AuthContext context)
    : ctx_(context) {}

void WhatsAppAuth::install(ServiceRouter& router) {
    router.post("/v1/auth/whatsapp/start", [this](const ServiceCall& c) { return _start(c); });
    router.post("/v1/auth/whatsapp/verify", [this](const ServiceCall& c) { return _verify(c); });
}

QString WhatsAppAuth::normalPhone(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    // For example "+1 (555) 123-4567" keeps 15551234567 and becomes "+15551234567", while "12-34"
    // has four digits and gives empty.
    return digits.size() >= 8 ? QLatin1Char('+') + digits : QString();
}

QHttpServerResponse WhatsAppAuth::_start(const ServiceCall& call) {
    const QString phone = normalPhone(jread::textOr(call.body, "phone", QString()));
    if (phone.isEmpty())
        return errorReply("phone_invalid", HttpStatus::BadRequest);
    if (!ctx_.dev)
        return errorReply("whatsapp_unconfigured", HttpStatus::ServiceUnavailable);
    // A uniform draw below one million, zero-padded to six digits: 42 becomes "000042".
    const QString code =
        QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
    // The upsert means a new start replaces the previous code for that phone and resets its expiry
    // and its tries.
    ctx_.db.sql()
        .prepare("INSERT INTO whatsapp_codes (phone, code_hash, expires_at, tries_left) "
                 "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(phone) DO UPDATE SET "
                 "code_hash = excluded.code_hash, expires_at = excluded.expires_at, "
                 "tries_left = excluded.tries_left")
        .bindText(1, phone)
        .bindText(2, codeHash(phone, code))
        .bindInt(3, utcNow().toSecsSinceEpoch() + codeSeconds)
        .bindInt(4, codeTries)
        .run();
    return jsonReply(devCodeAnswer(code));
}

bool WhatsAppAuth::_takeCode(const QString& phone, const QString& code) {
    SqliteTransaction transaction(ctx_.db.sql());
    SqliteStatement st = ctx_.db.sql().prepare(
        "SELECT code_hash, expires_at, tries_left FROM whatsapp_codes WHERE phone = ?1");
    st.bindText(1, phone);
    if (!st.step())
        return false;
    // An expired code never matches and is deleted. A wrong live code with tries_left 5 is stored
    // back as 4; with tries_left 1 it reaches 0 and the row is removed.
    const bool live = st.integer(1) > utcNow().toSecsSinceEpoch();
    const bool match = live && st.text(0) == codeHash(phone, code);
    const std::int64_t triesLeft = st.integer(2) - 1;
    if (match || !live || triesLeft <= 0)
        ctx_.db.sql()
            .prepare("DELETE FROM whatsapp_codes WHERE phone = ?1")
            .bindText(1, phone)
            .run();
    else
        ctx_.db.sql()
            .prepare("UPDATE whatsapp_codes SET tries_left = ?2 WHERE phone = ?1")
            .bindText(1, phone)
            .bindInt(2, triesLeft)
            .run();
    transaction.commit();
    return match;
}

QHttpServerResponse WhatsAppAuth::_verify(const ServiceCall& call) {
    const QString phone = normalPhone(jread::textOr(call.body, "phone", QString()));
    if (phone.isEmpty())
        return errorReply("phone_invalid", HttpStatus::BadRequest);
    const QString address = call.client;
    const QString who = QStringLiteral("phone:") + phone;
    // The limiter is consulted before the code is touched, so a blocked caller uses up no tries; a
    // failure is counted against both the address and the phone.
    const QDateTime now = utcNow();
    if (!ctx_.limiter.allows(address, who, now))
        return errorReply("rate_limited", HttpStatus::TooManyRequests);
    const QString code = jread::textOr(call.body, "code", QString()).trimmed();
    if (!_takeCode(phone, code)) {
        ctx_.limiter.fail(address, who, now);
        return errorReply("code_invalid", HttpStatus::Unauthorized);
    }
    ctx_.limiter.succeed(who);
    // A first successful sign-in for a number creates its account.
    std::optional<Account> account = ctx_.accounts.byPhone(phone);
    if (!account)
        account = ctx_.accounts.createPhone(phone);
    const QString token = ctx_.tokens.issue(account->id, QStringLiteral("whatsapp"));
    return jsonReply(Accounts::sessionAnswer(*account, QStringLiteral("whatsapp"), token));
}
