/*
 * Handles e-mail registration and sign-in as routes that answer late. Each route checks the
 * request at once, then hands the password to the asynchronous hasher and finishes in a callback,
 * _registered or _checked, which replies through a KeptResponder. Registration is throttled per
 * client address by registrations_; sign-in uses the shared limiter, which is told of each failure
 * and each success. An exception inside a callback is logged and turned into a 500 by answering.
 */
#include "email_auth.h"

#include "model/iso_time.h"
#include "model/json_read.h"

#include <QRegularExpression>
#include <cstdio>

namespace {

// Trimming and lower-casing make lookups and limiter keys ignore case and surrounding spaces; a
// missing "email" gives an empty string, which isEmailShape rejects.
QString normalEmail(const Json& body) {
    return jread::textOr(body, "email", QString()).trimmed().toLower();
}

// The identity key the sign-in limiter counts per e-mail address, apart from the per-address key.
QString who(const QString& email) {
    return QStringLiteral("email:") + email;
}

// The answer comes from the event loop, outside the router's error path.
template <typename Step> void answering(const KeptResponder& answer, const char* path, Step step) {
    try {
        step();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mivo-service: %s failed: %s\n", path, error.what());
        answer.error("failed", HttpStatus::InternalServerError);
    }
}

} // namespace

EmailAuth::EmailAuth(AuthContext context, PasswordHasher& hasher)
    : ctx_(context)
    , hasher_(hasher) {}

void EmailAuth::install(ServiceRouter& router) {
    router.postLate(
        "/v1/auth/email/register",
        [this](const ServiceCall& c, QHttpServerResponder&& r) { _register(c, std::move(r)); });
    router.postLate("/v1/auth/email/login", [this](const ServiceCall& c, QHttpServerResponder&& r) {
        _login(c, std::move(r));
    });
}

bool EmailAuth::isEmailShape(const QString& email) {
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.size() <= 254 && shape.match(email).hasMatch();
}

// The checks run from cheapest to costliest, so a malformed request or one for a taken address
// never uses up one of the client's registrations.
void EmailAuth::_register(const ServiceCall& call, QHttpServerResponder&& responder) {
    const QString email = normalEmail(call.body);
    const QString password = jread::textOr(call.body, "password", QString());
    if (!isEmailShape(email))
        return writeJson(responder, errorBody("email_invalid"), HttpStatus::BadRequest);
    if (password.size() < kMinPassword)
        return writeJson(responder, errorBody("password_short"), HttpStatus::BadRequest);
    if (ctx_.accounts.byEmail(email))
        return writeJson(responder, errorBody("email_taken"), HttpStatus::Conflict);
    if (!registrations_.take(call.client, utcNow()))
        return writeJson(responder, errorBody("rate_limited"), HttpStatus::TooManyRequests);
    QString name = jread::clipLine(jread::textOr(call.body, "name", QString()), 80);
    if (name.isEmpty())
        name = email.section(QLatin1Char('@'), 0, 0);
    // answer is captured by value in the hash callback, which may run after _register has
    // returned.
    const KeptResponder answer(std::move(responder));
    const bool started =
        hasher_.hash(password, [this, answer, email, name](std::optional<QString> hash) {
            answering(answer, "/v1/auth/email/register",
                      [&]() { _registered(answer, email, name, hash); });
        });
    // A hasher that refuses to start gets an immediate 503, and then no callback runs.
    if (!started)
        answer.error("busy", HttpStatus::ServiceUnavailable);
}

void EmailAuth::_registered(const KeptResponder& answer, const QString& email, const QString& name,
                            const std::optional<QString>& hash) {
    if (!hash)
        return answer.error("failed", HttpStatus::InternalServerError);
    // Another registration of the address may have finished meanwhile.
    if (ctx_.accounts.byEmail(email))
        return answer.error("email_taken", HttpStatus::Conflict);
    const Account account = ctx_.accounts.createEmail(email, *hash, name);
    const QString token = ctx_.tokens.issue(account.id, account.method);
    answer.json(Accounts::sessionAnswer(account, account.method, token));
}

void EmailAuth::_login(const ServiceCall& call, QHttpServerResponder&& responder) {
    const QString email = normalEmail(call.body);
    const QString password = jread::textOr(call.body, "password", QString());
    if (!isEmailShape(email))
        return writeJson(responder, errorBody("email_invalid"), HttpStatus::BadRequest);
    const QString address = call.client;
    // The limiter is checked for both the client address and the e-mail identity before any
    // hashing work starts.
    if (!ctx_.limiter.allows(address, who(email), utcNow()))
        return writeJson(responder, errorBody("rate_limited"), HttpStatus::TooManyRequests);
    // The stored hash is handed to verify even when it is none, so an unknown address takes the
    // same hasher path as a known one.
    const std::optional<QString> stored = ctx_.accounts.passwordHash(email);
    const KeptResponder answer(std::move(responder));
    const bool started =
        hasher_.verify(stored, password, [this, answer, email, address](bool match) {
            answering(answer, "/v1/auth/email/login",
                      [&]() { _checked(answer, email, address, match); });
        });
    if (!started)
        answer.error("busy", HttpStatus::ServiceUnavailable);
}

void EmailAuth::_checked(const KeptResponder& answer, const QString& email, const QString& address,
                         bool match) {
    // A failure is counted against both the address and the identity, while a success clears only
    // the identity.
    if (!match) {
        ctx_.limiter.fail(address, who(email), utcNow());
        return answer.error("credentials_invalid", HttpStatus::Unauthorized);
    }
    ctx_.limiter.succeed(who(email));
    // The account is read again after the match; if it has gone meanwhile, the reply is the same
    // error as for a wrong password.
    const std::optional<Account> account = ctx_.accounts.byEmail(email);
    if (!account)
        return answer.error("credentials_invalid", HttpStatus::Unauthorized);
    const QString token = ctx_.tokens.issue(account->id, account->method);
    answer.json(Accounts::sessionAnswer(*account, account->method, token));
}
