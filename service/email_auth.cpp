#include "email_auth.h"

#include "model/iso_time.h"
#include "model/json_read.h"

#include <QRegularExpression>
#include <sodium.h>
#include <stdexcept>

namespace {

QString normalEmail(const Json& body) {
    return jread::textOr(body, "email", QString()).trimmed().toLower();
}

} // namespace

EmailAuth::EmailAuth(AuthContext context)
    : ctx_(context) {}

void EmailAuth::install(ServiceRouter& router) {
    router.post("/v1/auth/email/register", [this](const ServiceCall& c) { return _register(c); });
    router.post("/v1/auth/email/login", [this](const ServiceCall& c) { return _login(c); });
}

bool EmailAuth::isEmailShape(const QString& email) {
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.size() <= 254 && shape.match(email).hasMatch();
}

QString EmailAuth::_hash(const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool EmailAuth::_verify(const std::optional<QString>& hash, const QString& password) {
    if (!hash && unknownHash_.isEmpty())
        unknownHash_ = _hash(QStringLiteral("no account has this password"));
    const QByteArray stored = (hash ? *hash : unknownHash_).toLatin1();
    const QByteArray utf8 = password.toUtf8();
    const bool match =
        crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    return hash && match;
}

QHttpServerResponse EmailAuth::_register(const ServiceCall& call) {
    const QString email = normalEmail(call.body);
    const QString password = jread::textOr(call.body, "password", QString());
    if (!isEmailShape(email))
        return errorReply("email_invalid", HttpStatus::BadRequest);
    if (password.size() < kMinPassword)
        return errorReply("password_short", HttpStatus::BadRequest);
    if (ctx_.accounts.byEmail(email))
        return errorReply("email_taken", HttpStatus::Conflict);
    QString name = jread::clipLine(jread::textOr(call.body, "name", QString()), 80);
    if (name.isEmpty())
        name = email.section(QLatin1Char('@'), 0, 0);
    const Account account = ctx_.accounts.createEmail(email, _hash(password), name);
    const QString token = ctx_.tokens.issue(account.id, account.method);
    return jsonReply(Accounts::sessionAnswer(account, account.method, token));
}

QHttpServerResponse EmailAuth::_login(const ServiceCall& call) {
    const QString email = normalEmail(call.body);
    const QString password = jread::textOr(call.body, "password", QString());
    if (!isEmailShape(email))
        return errorReply("email_invalid", HttpStatus::BadRequest);
    const QString address = call.request.remoteAddress().toString();
    const QString who = QStringLiteral("email:") + email;
    const QDateTime now = utcNow();
    if (!ctx_.limiter.allows(address, who, now))
        return errorReply("rate_limited", HttpStatus::TooManyRequests);
    if (!_verify(ctx_.accounts.passwordHash(email), password)) {
        ctx_.limiter.fail(address, who, now);
        return errorReply("credentials_invalid", HttpStatus::Unauthorized);
    }
    ctx_.limiter.succeed(who);
    const Account account = *ctx_.accounts.byEmail(email);
    const QString token = ctx_.tokens.issue(account.id, account.method);
    return jsonReply(Accounts::sessionAnswer(account, account.method, token));
}
