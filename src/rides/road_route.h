#pragma once

#include "identity/auth_api.h"
#include "rides/trip_fix.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

// A route answered by the service; a distance of 0 means it gave none usable.
struct RoadRoute {
    std::int64_t minutes = 0;
    std::int64_t distanceMeters = 0;
    bool operator==(const RoadRoute&) const = default;
};

inline constexpr int kRouteLimitMs = 12000;

// The JSON body of a route request: origin, destination and "DRIVE" or "WALK".
Json routeBody(const TripFix& from, const TripFix& to, const QString& mode);

// Reads a route answer: "minutes" must be a whole number above 0.
std::optional<RoadRoute> routeFromAnswer(const Json& answer);

// POST /v1/route; none on any failure, never retried, never throws. The token
// is sent as bearer when non-empty; mode is "DRIVE" unless it is "WALK".
QCoro::Task<std::optional<RoadRoute>> roadRoute(TripFix from, TripFix to, QString token,
                                                QString mode = QString::fromLatin1("DRIVE"),
                                                QString baseUrl = serviceBaseUrl(),
                                                int limitMs = kRouteLimitMs);

// Driving minutes between two points, or none.
QCoro::Task<std::optional<std::int64_t>> trafficMinutes(TripFix from, TripFix to, QString token,
                                                        QString baseUrl = serviceBaseUrl(),
                                                        int limitMs = kRouteLimitMs);
