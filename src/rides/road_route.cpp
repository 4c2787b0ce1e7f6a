/*
 * Gets a road route between two positions from the service. routeBody builds the request,
 * roadRoute posts it with the token and time limit, routeFromAnswer checks the reply, and
 * trafficMinutes keeps only the driving minutes.
 */
#include "rides/road_route.h"

#include "model/json_read.h"
#include "identity/endpoints.h"
#include "identity/plain_request.h"

Json routeBody(const TripFix& from, const TripFix& to, const QString& mode) {
    // Any mode other than exactly "WALK" is sent as "DRIVE", so a lower-case "walk" still asks for
    // driving.
    return Json{{"originLat", from.lat},
                {"originLng", from.lng},
                {"destLat", to.lat},
                {"destLng", to.lng},
                {"mode", mode == QLatin1String("WALK") ? "WALK" : "DRIVE"}};
}

std::optional<RoadRoute> routeFromAnswer(const Json& answer) {
    if (!answer.is_object())
        return std::nullopt;
    const auto minutes = jread::integer(jread::member(answer, "minutes"));
    // Missing, zero or negative minutes reject the whole answer.
    if (!minutes || *minutes <= 0)
        return std::nullopt;
    const auto distance = jread::integer(jread::member(answer, "distanceMeters"));
    // A missing distance, or one below 1, does not fail the answer: the route keeps its minutes
    // with distance 0. For example, minutes 12 and distanceMeters -5 give {12, 0}.
    return RoadRoute{*minutes, distance && *distance >= 1 ? *distance : 0};
}

QCoro::Task<std::optional<RoadRoute>> roadRoute(TripFix from, TripFix to, QString token,
                                                QString mode, QString baseUrl, int limitMs) {
    const QString path = QString::fromLatin1(Endpoint::route);
    const auto answer = co_await plainPost(baseUrl, path, routeBody(from, to, mode), token,
                                           std::chrono::milliseconds(limitMs));
    // A failed post ends here, so routeFromAnswer only ever sees a parsed body.
    if (!answer)
        co_return std::nullopt;
    co_return routeFromAnswer(*answer);
}

QCoro::Task<std::optional<std::int64_t>> trafficMinutes(TripFix from, TripFix to, QString token,
                                                        QString baseUrl, int limitMs) {
    const auto route =
        co_await roadRoute(from, to, token, QString::fromLatin1("DRIVE"), baseUrl, limitMs);
    if (!route)
        co_return std::nullopt;
    co_return route->minutes;
}
