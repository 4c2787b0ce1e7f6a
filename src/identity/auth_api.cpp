/*
 * Chooses the service base URL, sends JSON requests through one shared network manager, and turns
 * each reply into a JSON object or a thrown error. _send decodes the body with answerText and
 * requires a JSON object. A status of 400 or above becomes an AuthApiException carrying the
 * service's error code. Provider sign-in posts a start request, opens the returned page in a
 * browser, and polls the pending path until the service reports ready or error.
 */
#include "identity/auth_api.h"

#include "app/prefs_setting.h"
#include "identity/answer_text.h"
#include "identity/endpoints.h"
#include "model/json_read.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcessEnvironment>

namespace {

const QString kLocalService = QStringLiteral("http://127.0.0.1:8787");

Json providerBody(const QString& provider) {
    return Json{{"provider", toStd(provider)}};
}

// Route, ledger and directory calls ask for the address one after another.
PrefsSetting& savedServiceUrl() {
    static PrefsSetting setting(QStringLiteral("api"));
    return setting;
}

QString failed() {
    return QStringLiteral("failed");
}

} // namespace

bool acceptableWebUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

bool acceptableBaseUrl(const QString& text) {
    return acceptableWebUrl(QUrl(text, QUrl::StrictMode));
}

bool openInBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QString serviceBaseUrl() {
    QString url = QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_API"));
    if (url.isEmpty())
        url = savedServiceUrl().value().value_or(QString());
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (url.isEmpty() || !acceptableBaseUrl(url))
        return kLocalService;
    return url;
}

AuthApi::AuthApi(QString baseUrl)
    : baseUrl_(std::move(baseUrl)) {}

QNetworkAccessManager& AuthApi::network() {
    // The manager is created on first use and parented to the application object. The QPointer
    // lets a new one be made if that object has been deleted.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // The bearer token rides on every call: a redirect may lead only to
        // the same origin, never hand it to another host.
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *manager;
}

QCoro::Task<Json> AuthApi::post(QString path, Json body, QString token) const {
    return _send("POST", std::move(path), std::move(token), std::move(body));
}

QCoro::Task<Json> AuthApi::get(QString path, QString token) const {
    return _send("GET", std::move(path), std::move(token), Json());
}

QCoro::Task<Json> AuthApi::_send(QByteArray method, QString path, QString token, Json body) const {
    QNetworkRequest request(QUrl(baseUrl_ + path));
    request.setTransferTimeout(int(timeLimit.count()));
    const bool isPost = method == "POST";
    if (isPost)
        request.setRawHeader("content-type", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply =
        isPost ? network().post(request, QByteArray::fromStdString(
                                             dumpJson(body.is_null() ? Json::object() : body)))
               : network().get(request);
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard)
        throw NetworkError("request abandoned");
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived at all. An insecure redirect counts the same way even
    // when a status is present.
    if (!status.isValid() || reply->error() == QNetworkReply::InsecureRedirectError)
        throw NetworkError(reply->errorString().toStdString());
    const QString text =
        answerText(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
    Json answer = Json::object();
    // An empty body counts as an empty object: a bare success returns {}, and an error status with
    // no body yields "failed".
    if (!text.isEmpty()) {
        std::optional<Json> parsed = parseJson(text);
        if (!parsed)
            throw ResponseParseError("answer is not JSON");
        answer = std::move(*parsed);
    }
    if (!answer.is_object())
        throw AuthApiException(failed());
    // Below 400 the object is returned. Otherwise the service's "error" member becomes the code,
    // or "failed" if that member is absent.
    if (status.toInt() < 400)
        co_return answer;
    throw AuthApiException(jread::textForm(jread::member(answer, "error"), failed()));
}

QCoro::Task<Json> AuthApi::finishProvider(QString provider) const {
    return _finishProvider(*this, std::move(provider));
}

// The client is taken by value, so the polling loop keeps its own base URL, openUrl and
// pollInterval whatever happens to the caller's AuthApi.
QCoro::Task<Json> AuthApi::_finishProvider(AuthApi api, QString provider) {
    const Json start =
        co_await api.post(QString::fromLatin1(Endpoint::providerStart), providerBody(provider));
    const QUrl page(jread::textForm(jread::member(start, "url")), QUrl::StrictMode);
    // A page URL that fails strict parsing or acceptableWebUrl, or an openUrl call that returns
    // false, ends the attempt with "failed" before any polling.
    if (!acceptableWebUrl(page) || !api.openUrl(page))
        throw AuthApiException(failed());
    const QString pending = Endpoint::pendingPath(jread::textForm(jread::member(start, "pending")));
    // The loop polls at most kProviderPolls times, each after pollInterval. With the defaults that
    // is 180 × 1000 ms, about three minutes. Any status other than ready or error keeps the loop
    // waiting.
    for (int poll = 0; poll < kProviderPolls; ++poll) {
        co_await QCoro::sleepFor(api.pollInterval);
        Json answer = co_await api.get(pending);
        const QString status = jread::textForm(jread::member(answer, "status"));
        if (status == QLatin1String("ready"))
            co_return answer;
        if (status == QLatin1String("error"))
            throw AuthApiException(jread::textForm(jread::member(answer, "error"), failed()));
    }
    throw AuthApiException(failed());
}
