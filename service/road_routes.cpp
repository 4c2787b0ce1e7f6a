/*
 * Handles POST /v1/route: it checks the four coordinates in the JSON body, builds an OSRM URL for
 * the walking or driving profile and fetches it without blocking. When the reply finishes,
 * answerFrom turns the first route into minutes and metres, or the caller gets route_failed. The
 * responder is kept in a shared pointer so it outlives _route, and a guarded pointer to its socket
 * stops a write after the caller has gone.
 */
#include "road_routes.h"

#include "model/json_read.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A missing, NaN or infinite value fails as well. With limit 90, 90 and -90 pass and 90.5 fails.
bool inRange(std::optional<double> value, double limit) {
    return value && std::isfinite(*value) && std::abs(*value) <= limit;
}

QString degrees(double value) {
    // Always six fixed decimals, so 52.5 becomes "52.500000" and no exponent form reaches the URL
    // path.
    return QString::number(value, 'f', 6);
}

} // namespace

RoadRoutes::RoadRoutes(QUrl osrm)
    : osrm_(std::move(osrm)) {}

void RoadRoutes::install(ServiceRouter& router) {
    router.postLate("/v1/route", [this](const ServiceCall& call, QHttpServerResponder&& r) {
        _route(call, std::move(r));
    });
}

QUrl RoadRoutes::requestUrl(const QUrl& osrm, const QString& profile, double fromLat,
                            double fromLng, double toLat, double toLng) {
    QString base = osrm.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Each point goes longitude first, then latitude, and the two points are joined by ';'.
    return QUrl(base + QStringLiteral("/route/v1/") + profile + QLatin1Char('/') +
                degrees(fromLng) + QLatin1Char(',') + degrees(fromLat) + QLatin1Char(';') +
                degrees(toLng) + QLatin1Char(',') + degrees(toLat) +
                QStringLiteral("?overview=false"));
}

std::optional<Json> RoadRoutes::answerFrom(const QByteArray& osrmBody) {
    const auto json = parseJson(osrmBody);
    // Anything other than a parsed body whose "code" is exactly "Ok" counts as no route.
    if (!json || jread::textOr(*json, "code", QString()) != QLatin1String("Ok"))
        return std::nullopt;
    const Json* routes = jread::member(*json, "routes");
    if (!routes || !routes->is_array() || routes->empty())
        return std::nullopt;
    const auto seconds = jread::number(routes->front(), "duration");
    const auto meters = jread::number(routes->front(), "distance");
    // The bounds reject negative and absurd values before the int64 conversions below, which keeps
    // those casts within range.
    if (!seconds || !meters || !std::isfinite(*seconds) || !std::isfinite(*meters) ||
        *seconds < 0 || *meters < 0 || *seconds > 1e7 || *meters > 1e9)
        return std::nullopt;
    Json answer = Json::object();
    // Minutes round up, with a floor of 1: 30 s gives ceil(0.5) = 1, 61 s gives 2, and 0 s still
    // gives 1.
    answer["minutes"] = std::max<std::int64_t>(1, std::int64_t(std::ceil(*seconds / 60.0)));
    answer["distanceMeters"] = std::int64_t(std::llround(*meters));
    return answer;
}

void RoadRoutes::_route(const ServiceCall& call, QHttpServerResponder&& responder) {
    const auto fromLat = jread::number(call.body, "originLat");
    const auto fromLng = jread::number(call.body, "originLng");
    const auto toLat = jread::number(call.body, "destLat");
    const auto toLng = jread::number(call.body, "destLng");
    if (!inRange(fromLat, 90) || !inRange(fromLng, 180) || !inRange(toLat, 90) ||
        !inRange(toLng, 180)) {
        writeJson(responder, errorBody("bad_request"), HttpStatus::BadRequest);
        return;
    }
    if (osrm_.isEmpty()) {
        writeJson(responder, errorBody("route_unconfigured"), HttpStatus::ServiceUnavailable);
        return;
    }
    // Only the exact text "WALK" selects walking; a missing or different mode routes as driving.
    const bool walk = jread::textOr(call.body, "mode", QString()) == QLatin1String("WALK");
    QNetworkRequest request(requestUrl(osrm_,
                                       walk ? QStringLiteral("walking") : QStringLiteral("driving"),
                                       *fromLat, *fromLng, *toLat, *toLng));
    // A routing server that stalls ends the reply after timeoutMs, and the caller then gets
    // route_failed.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network_.get(request);
    // The caller may hang up before the routing server answers: the responder
    // is only used while its socket lives.
    QPointer<QTcpSocket> socket(responder.socket());
    // The responder is move-only, so the copyable lambda shares it through this pointer.
    auto kept = std::make_shared<QHttpServerResponder>(std::move(responder));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, socket, kept]() {
        // The reply is scheduled for deletion before the socket check, so it is freed even when
        // the caller has gone.
        reply->deleteLater();
        if (!socket)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any status other than 200 gives route_failed, including 0 when no HTTP answer came at
        // all.
        const auto answer = status == 200 ? answerFrom(reply->readAll()) : std::nullopt;
        if (answer)
            writeJson(*kept, *answer);
        else
            writeJson(*kept, errorBody("route_failed"), HttpStatus::BadGateway);
    });
}
