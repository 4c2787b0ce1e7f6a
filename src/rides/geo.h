#pragma once

#include "rides/trip_fix.h"

// Great-circle distance in kilometres (haversine, Earth radius 6371 km).
double kmBetween(double lat1, double lng1, double lat2, double lng2);

// The position that many kilometres due north (111 km to a degree).
TripFix northOf(const TripFix& fix, double km);
