#pragma once

#include "service_router.h"

#include <QNetworkAccessManager>
#include <QUrl>

// POST /v1/route: asks an OSRM-compatible server for a driving or walking route
// and answers whole minutes (rounded up, at least 1) and metres.
class RoadRoutes {
public:
    // An empty URL: no routing server, every request answers "route_unconfigured".
    explicit RoadRoutes(QUrl osrm);

    void install(ServiceRouter& router);

    int timeoutMs = 10000;

    // The OSRM request for a route between two points.
    static QUrl requestUrl(const QUrl& osrm, const QString& profile, double fromLat, double fromLng,
                           double toLat, double toLng);
    // {"minutes", "distanceMeters"} from an OSRM answer, or none.
    static std::optional<Json> answerFrom(const QByteArray& osrmBody);

private:
    void _route(const ServiceCall& call, QHttpServerResponder&& responder);

    QUrl osrm_;
    QNetworkAccessManager network_;
};
