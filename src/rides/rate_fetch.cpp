/*
 * Fetches the service's current rate card over a plain GET with a time limit, and parses it; a
 * failed request or an unparsable body gives none.
 */
#include "rides/rate_fetch.h"

#include "identity/endpoints.h"
#include "identity/plain_request.h"

QCoro::Task<std::optional<RateCard>> fetchRateCard(QString baseUrl, int limitMs) {
    const QString path = QString::fromLatin1(Endpoint::card);
    const auto body = co_await plainGet(baseUrl, path, std::chrono::milliseconds(limitMs));
    if (!body)
        co_return std::nullopt;
    co_return RateCard::fromJson(*body);
}
