#pragma once

#include "rides/trip_quote.h"

#include <QString>
#include <vector>

// A hospital an ambulance can go to.
struct CareSite {
    QString id;
    QString nameEn;
    QString nameKm;
    QString cityId;
    double lat = 0;
    double lng = 0;
};

// The built-in hospitals, then a referral hospital at the centre of every city
// that has none of them.
std::vector<CareSite> careSites();
// The first site at the smallest straight-line distance.
CareSite nearestCare(double lat, double lng);
// The card's price of an ambulance ride from the first point to the second.
TripQuote ambulanceQuote(double fromLat, double fromLng, double toLat, double toLng);
