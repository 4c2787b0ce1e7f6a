/*
 * Sends a GET or POST through the shared AuthApi network manager, waits at most the given limit,
 * and reduces the reply to a JSON object or none.
 */
#include "identity/plain_request.h"

#include "identity/answer_text.h"
#include "identity/auth_api.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

QCoro::Task<std::optional<Json>> answerOf(QNetworkReply* reply, std::chrono::milliseconds limit) {
    // The guard shows whether the reply was deleted while waiting; if it was, it is not touched
    // again.
    QPointer<QNetworkReply> guard(reply);
    const bool finished = co_await qCoro(reply).waitForFinished(limit);
    if (!guard)
        co_return std::nullopt;
    // Every later path returns, so deleteLater here frees the reply whichever way the call ends.
    reply->deleteLater();
    if (!finished) {
        // A reply still running at the limit is aborted and counts as none.
        reply->abort();
        co_return std::nullopt;
    }
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    std::optional<Json> value = parseJson(
        answerText(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString()));
    if (!value || !value->is_object())
        co_return std::nullopt;
    co_return value;
}

} // namespace

QCoro::Task<std::optional<Json>> plainGet(QString baseUrl, QString path,
                                          std::chrono::milliseconds limit) {
    return answerOf(AuthApi::network().get(QNetworkRequest(QUrl(baseUrl + path))), limit);
}

QCoro::Task<std::optional<Json>> plainPost(QString baseUrl, QString path, Json body, QString token,
                                           std::chrono::milliseconds limit) {
    QNetworkRequest request(QUrl(baseUrl + path));
    request.setRawHeader("content-type", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    return answerOf(AuthApi::network().post(request, QByteArray::fromStdString(dumpJson(body))),
                    limit);
}
