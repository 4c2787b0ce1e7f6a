#pragma once

#include "model/json_text.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <stdexcept>

class QNetworkAccessManager;

// A failure code answered by the service (or "failed").
class AuthApiException : public std::runtime_error {
public:
    explicit AuthApiException(QString code)
        : std::runtime_error(code.toStdString())
        , code_(std::move(code)) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// A failure code raised by the app itself before or instead of a request.
class AuthException : public std::runtime_error {
public:
    explicit AuthException(QString code)
        : std::runtime_error(code.toStdString())
        , code_(std::move(code)) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// A network failure (no connection, refused, TLS), passed to callers unchanged.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer whose body is not JSON text, whatever its status; passed to callers
// unchanged rather than read as a service code.
class ResponseParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service's base URL: the setting MIVO_API, else the preferences key "api",
// else the local reference service. Plain http is refused for any host but
// loopback, because the bearer token travels with every request; a refused
// setting falls back to the local service.
QString serviceBaseUrl();
bool acceptableBaseUrl(const QString& url);
// https, or http to a loopback host: the only pages the app hands to a browser.
bool acceptableWebUrl(const QUrl& url);
// The system browser; false when the URL could not be handed over.
bool openInBrowser(const QUrl& url);

// The service client: JSON in, a JSON object or a coded error out.
class AuthApi {
public:
    explicit AuthApi(QString baseUrl = serviceBaseUrl());

    QCoro::Task<Json> post(QString path, Json body = Json::object(), QString token = {}) const;
    QCoro::Task<Json> get(QString path, QString token = {}) const;

    // The provider sign-in: starts it, opens the provider's page and waits for
    // the service to report the outcome; gives the session answer.
    QCoro::Task<Json> finishProvider(QString provider) const;

    const QString& baseUrl() const { return baseUrl_; }

    // How the provider's page is opened (tests keep the browser closed).
    std::function<bool(const QUrl&)> openUrl = openInBrowser;
    // The wait before each poll of a provider sign-in (tests shorten it).
    std::chrono::milliseconds pollInterval{1000};
    static constexpr int kProviderPolls = 180;
    // A request that moves no byte for this long fails as a network error, so
    // a stalled network cannot hold a sign-in open (tests shorten it).
    std::chrono::milliseconds timeLimit{15000};

    // One manager for every service call, owned by the application object.
    static QNetworkAccessManager& network();

private:
    // Coroutines that outlive a call work on their own copy of the client.
    static QCoro::Task<Json> _finishProvider(AuthApi api, QString provider);
    QCoro::Task<Json> _send(QByteArray method, QString path, QString token, Json body) const;

    QString baseUrl_;
};
