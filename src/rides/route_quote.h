#pragma once

#include "rides/price_trip.h"
#include "rides/road_route.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

class MivoState;

// The driving route from here (or the default position) to a city's centre,
// with the session's token when signed in.
QCoro::Task<std::optional<RoadRoute>> _roadTo(const MivoState& store, const QString& cityId);

// The quote from here to a city's centre, using the route's minutes and
// distance when one is given.
TripQuote routeQuote(const MivoState& store, const QString& cityId, const QString& kind,
                     const std::optional<RoadRoute>& route, const QString& vehicle,
                     std::int64_t hours = 0);
