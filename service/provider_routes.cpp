/*
 * Runs outside-provider sign-in as three routes that share an in-memory table of pending sign-ins
 * keyed by a random id. start picks the named provider, stores a fresh state, nonce and code
 * verifier, and answers later with the provider's authorization page. The app then polls pending,
 * which hands over a finished session once and forgets it. The browser returns to callback, which
 * finds the waiting entry by its state, marks it busy, trades the code, and then either signs the
 * user in or records the error. The coroutines copy an entry before awaiting and look it up again
 * afterwards.
 */
#include "provider_routes.h"

#include "identity/device_key.h"
#include "model/iso_time.h"
#include "model/json_read.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <sodium.h>

namespace {

QByteArray randomBytes(int size) {
    QByteArray raw(size, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return raw;
}

QString randomKeyText(int size) {
    return encodeKey(randomBytes(size));
}

// The page the browser shows after the provider sends it back.
void writePage(QHttpServerResponder& responder, bool signedIn) {
    // Answers 200 with a success page or 400 with a failure page, with the Khmer line placed
    // before the English one.
    const char* english = signedIn
                              ? "You are signed in. You can close this page and return to Mivo."
                              : "Sign-in did not finish. Return to Mivo and try again.";
    const char* khmer = signedIn ? "អ្នកបានចូលហើយ។ អ្នកអាចបិទទំព័រនេះ ហើយត្រឡប់ទៅ Mivo វិញ។"
                                 : "ការចូលមិនបានបញ្ចប់ទេ។ សូមត្រឡប់ទៅ Mivo ហើយសាកម្ដងទៀត។";
    const QByteArray page = QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                                              "<title>Mivo</title></head><body><p lang=\"km\">") +
                            khmer + QByteArrayLiteral("</p><p lang=\"en\">") + english +
                            QByteArrayLiteral("</p></body></html>");
    responder.write(page, QByteArrayLiteral("text/html; charset=utf-8"),
                    signedIn ? HttpStatus::Ok : HttpStatus::BadRequest);
}

Json statusAnswer(const char* status, const QString& error = QString()) {
    Json answer = Json::object();
    answer["status"] = status;
    if (!error.isEmpty())
        answer["error"] = toStd(error);
    return answer;
}

} // namespace

ProviderRoutes::ProviderRoutes(AuthContext context, const QList<OidcSetting>& settings)
    : ctx_(context) {
    for (const OidcSetting& setting : settings)
        providers_.push_back(std::make_unique<OidcProvider>(setting, network_));
}

void ProviderRoutes::setPublicUrl(const QUrl& base) {
    publicUrl_ = base;
}

// Trailing slashes are stripped first: a base path of "/api/" gives
// "/api/v1/auth/provider/callback", and an empty or "/" path gives "/v1/auth/provider/callback".
// The same value goes to both the authorization request and the code trade.
QUrl ProviderRoutes::_redirect() const {
    QUrl url = publicUrl_;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/v1/auth/provider/callback"));
    return url;
}

void ProviderRoutes::install(ServiceRouter& router) {
    router.postLate("/v1/auth/provider/start",
                    [this](const ServiceCall& call, QHttpServerResponder&& responder) {
                        _start(call, std::move(responder));
                    });
    // This route and the callback are registered on the server directly, not through the signed
    // helpers; the pending id and the provider's state are what tie a request to a sign-in.
    router.server().route("/v1/auth/pending/<arg>", QHttpServerRequest::Method::Get,
                          [this](const QString& id) { return _pending(id); });
    router.server().route(
        "/v1/auth/provider/callback", QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            _callback(request, std::move(responder));
        });
}

void ProviderRoutes::_forgetExpired() {
    const QDateTime now = utcNow();
    // An entry is gone once its expiry time is reached, whatever its status, including a ready
    // session that has not been fetched yet.
    pending_.removeIf([&](const auto& entry) { return entry.value().expires <= now; });
}

void ProviderRoutes::_start(const ServiceCall& call, QHttpServerResponder&& responder) {
    const QString name = jread::textOr(call.body, "provider", QString());
    OidcProvider* provider = nullptr;
    // If two providers share a name, the last one listed wins; an unknown or missing name answers
    // 503.
    for (const auto& one : providers_)
        if (one->name() == name)
            provider = one.get();
    if (!provider) {
        writeJson(responder, errorBody("provider_unconfigured"), HttpStatus::ServiceUnavailable);
        return;
    }
    _forgetExpired();
    Pending pending;
    pending.provider = provider;
    pending.state = randomKeyText(32);
    pending.nonce = randomKeyText(16);
    pending.codeVerifier = randomKeyText(32);
    pending.expires = utcNow().addSecs(pendingSeconds);
    // The pending id is 16 random bytes written as 32 hex characters, and the app must hold it to
    // poll.
    const QString id = QString::fromLatin1(randomBytes(16).toHex());
    pending_.insert(id, pending);
    // The caller may hang up before the provider answers: the responder is
    // only used while its socket lives.
    QPointer<QTcpSocket> socket(responder.socket());
    _startLate(id, std::make_shared<QHttpServerResponder>(std::move(responder)), socket);
}

QCoro::Task<> ProviderRoutes::_startLate(QString id,
                                         std::shared_ptr<QHttpServerResponder> responder,
                                         QPointer<QTcpSocket> socket) {
    // This is a copy, not a reference, because the table can change while the coroutine waits on
    // the provider.
    const Pending pending = pending_.value(id);
    // The provider gets the SHA-256 of the verifier now, while the verifier itself is sent only
    // when the code is traded.
    const QString challenge = encodeKey(
        QCryptographicHash::hash(pending.codeVerifier.toLatin1(), QCryptographicHash::Sha256));
    const std::optional<QUrl> page = co_await pending.provider->authorizationUrl(
        pending.state, pending.nonce, challenge, _redirect());
    // A failed authorization request removes the entry even if the caller has hung up; a
    // successful one stays until it is polled or expires.
    if (!page)
        pending_.remove(id);
    if (!socket)
        co_return;
    if (!page) {
        writeJson(*responder, errorBody("provider_unavailable"), HttpStatus::BadGateway);
        co_return;
    }
    Json answer = Json::object();
    answer["url"] = toStd(page->toString(QUrl::FullyEncoded));
    answer["pending"] = toStd(id);
    writeJson(*responder, answer);
}

QHttpServerResponse ProviderRoutes::_pending(const QString& id) {
    // With no provider configured, every poll answers provider_unconfigured, whatever the id.
    if (providers_.empty())
        return jsonReply(statusAnswer("error", QStringLiteral("provider_unconfigured")));
    _forgetExpired();
    const auto found = pending_.constFind(id);
    if (found == pending_.constEnd())
        return jsonReply(statusAnswer("error", QStringLiteral("pending_unknown")));
    if (found->status == QLatin1String("ready")) {
        // The session is handed over once.
        Json answer = found->session;
        answer["status"] = "ready";
        pending_.erase(found);
        return jsonReply(answer);
    }
    if (found->status == QLatin1String("error")) {
        const QString error = found->error;
        pending_.erase(found);
        return jsonReply(statusAnswer("error", error));
    }
    // Both "waiting" and "busy" read as waiting to the app.
    return jsonReply(statusAnswer("waiting"));
}

void ProviderRoutes::_callback(const QHttpServerRequest& request,
                               QHttpServerResponder&& responder) {
    const QUrlQuery query(request.url());
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    _forgetExpired();
    QString id;
    // Only a waiting entry matches its state, so a second callback for the same sign-in finds
    // nothing once the first has marked it busy; an empty state matches nothing.
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
        if (!state.isEmpty() && it->state == state && it->status == QLatin1String("waiting"))
            id = it.key();
    if (id.isEmpty()) {
        writePage(responder, false);
        return;
    }
    Pending& pending = pending_[id];
    if (code.isEmpty()) {
        // The user declined at the provider, or it answered with an error.
        pending.status = QStringLiteral("error");
        pending.error = QStringLiteral("provider_denied");
        writePage(responder, false);
        return;
    }
    // Marking the entry busy before the trade starts keeps a repeated callback from trading the
    // code twice.
    pending.status = QStringLiteral("busy");
    QPointer<QTcpSocket> socket(responder.socket());
    _callbackLate(id, code, std::make_shared<QHttpServerResponder>(std::move(responder)), socket);
}

QCoro::Task<> ProviderRoutes::_callbackLate(QString id, QString code,
                                            std::shared_ptr<QHttpServerResponder> responder,
                                            QPointer<QTcpSocket> socket) {
    const Pending started = pending_.value(id);
    const IdTokenCheck check =
        co_await started.provider->finish(code, started.codeVerifier, started.nonce, _redirect());
    bool signedIn = false;
    // The entry is looked up again after the wait because it may have expired meanwhile; in that
    // case nothing is stored, and the browser gets the failure page even if the token checked out.
    const auto found = pending_.find(id);
    if (found != pending_.end()) {
        if (check.error.isEmpty()) {
            found->session = _signIn(started.provider->name(), check.claims);
            found->status = QStringLiteral("ready");
            signedIn = true;
        } else {
            found->status = QStringLiteral("error");
            found->error = check.error;
        }
    }
    // The page is written only while the browser's socket still lives, but the result is stored
    // for polling either way.
    if (socket)
        writePage(*responder, signedIn);
}

Json ProviderRoutes::_signIn(const QString& provider, const Json& claims) {
    const QString subject = jread::textOr(claims, "sub", QString());
    std::optional<Account> account;
    {
        SqliteStatement known = ctx_.db.sql().prepare(
            "SELECT account_id FROM provider_accounts WHERE provider = ?1 AND subject = ?2");
        known.bindText(1, provider).bindText(2, subject);
        // A subject already linked to this provider gives that account. Otherwise a new account is
        // named from the name claim, falling back to preferred_username, each cut to 80
        // characters, and the link is stored.
        if (known.step())
            account = ctx_.accounts.byId(known.text(0));
    }
    if (!account) {
        QString name = jread::clipLine(jread::textOr(claims, "name", QString()), 80);
        if (name.isEmpty())
            name = jread::clipLine(jread::textOr(claims, "preferred_username", QString()), 80);
        account = ctx_.accounts.createNamed(provider, name);
        ctx_.db.sql()
            .prepare("INSERT INTO provider_accounts (provider, subject, account_id) "
                     "VALUES (?1, ?2, ?3)")
            .bindText(1, provider)
            .bindText(2, subject)
            .bindText(3, account->id)
            .run();
    }
    // Each sign-in issues a fresh session token, even for a known account.
    const QString token = ctx_.tokens.issue(account->id, provider);
    return Accounts::sessionAnswer(*account, provider, token);
}
