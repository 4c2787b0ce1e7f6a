#include "rides/rate_fetch.h"

#include "rides/service_answer.h"

#include <QNetworkAccessManager>

QCoro::Task<std::optional<RateCard>> fetchRateCard(QString baseUrl, int limitMs) {
    const QNetworkRequest request =
        serviceRequest(baseUrl + QString::fromLatin1("/v1/card"), limitMs);
    const auto body = co_await serviceAnswer(AuthApi::network().get(request), limitMs);
    if (!body)
        co_return std::nullopt;
    co_return RateCard::fromJson(*body);
}
