#pragma once

#include "model/json_text.h"

#include <QCoroTask>
#include <QString>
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

// The service's base URL: the setting MIVO_API, else the preferences key "api",
// else the local reference service. Plain http is refused for any host but
// loopback, because the bearer token travels with every request; a refused
// setting falls back to the local service.
QString serviceBaseUrl();
bool acceptableBaseUrl(const QString& url);

// The service client: JSON in, a JSON object or a coded error out.
class AuthApi {
public:
    explicit AuthApi(QString baseUrl = serviceBaseUrl());

    QCoro::Task<Json> post(const QString& path, Json body = Json::object(),
                           const QString& token = QString()) const;
    QCoro::Task<Json> get(const QString& path, const QString& token = QString()) const;

    const QString& baseUrl() const { return baseUrl_; }

    // One manager per thread, shared by every call.
    static QNetworkAccessManager& network();

private:
    QCoro::Task<Json> _send(QByteArray method, QString path, QString token, Json body) const;

    QString baseUrl_;
};
