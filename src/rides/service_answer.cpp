#include "rides/service_answer.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// The transfer timeout only counts silence; this bounds the whole answer, so a
// service that trickles bytes cannot hold the caller past its limit.
void armDeadline(QNetworkReply* reply, int limitMs) {
    QTimer::singleShot(limitMs, reply, &QNetworkReply::abort);
}

} // namespace

QNetworkRequest serviceRequest(const QString& url, int limitMs) {
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(limitMs);
    return request;
}

QCoro::Task<std::optional<Json>> serviceAnswer(QNetworkReply* reply, int limitMs) {
    QPointer<QNetworkReply> guard(reply);
    armDeadline(reply, limitMs);
    co_await reply;
    if (!guard)
        co_return std::nullopt;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    co_return parseJson(reply->readAll());
}
