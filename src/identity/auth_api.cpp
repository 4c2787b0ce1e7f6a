#include "identity/auth_api.h"

#include "app/prefs_vault.h"
#include "model/json_read.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QUrl>

namespace {

const QString kLocalService = QStringLiteral("http://127.0.0.1:8787");

QString decodeBody(const QByteArray& body, const QString& contentType) {
    QString charset;
    for (const QString& part : contentType.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            charset = p.mid(8).remove(QLatin1Char('"')).trimmed();
    }
    if (charset.isEmpty())
        return QString::fromLatin1(body);
    QStringDecoder decoder(charset.toUtf8().constData());
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

} // namespace

bool acceptableBaseUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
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

QString serviceBaseUrl() {
    QString url = QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_API"));
    if (url.isEmpty())
        url = PrefsVault(QStringLiteral("mivo.state"))
                  .readKey(QStringLiteral("api"))
                  .value_or(QString());
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (url.isEmpty() || !acceptableBaseUrl(url))
        return kLocalService;
    return url;
}

AuthApi::AuthApi(QString baseUrl)
    : baseUrl_(std::move(baseUrl)) {}

QNetworkAccessManager& AuthApi::network() {
    thread_local QNetworkAccessManager manager;
    return manager;
}

QCoro::Task<Json> AuthApi::post(const QString& path, Json body, const QString& token) const {
    co_return co_await _send("POST", path, token, std::move(body));
}

QCoro::Task<Json> AuthApi::get(const QString& path, const QString& token) const {
    co_return co_await _send("GET", path, token, Json());
}

QCoro::Task<Json> AuthApi::_send(QByteArray method, QString path, QString token, Json body) const {
    QNetworkRequest request(QUrl(baseUrl_ + path));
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
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw NetworkError(reply->errorString().toStdString());
    const QString text =
        decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
    Json answer = Json::object();
    if (!text.isEmpty())
        answer = Json::parse(text.toStdString());
    if (!answer.is_object())
        throw AuthApiException(QStringLiteral("failed"));
    if (status < 400)
        co_return answer;
    const Json* error = jread::member(answer, "error");
    throw AuthApiException(error && !error->is_null() ? jread::textForm(error)
                                                      : QStringLiteral("failed"));
}
