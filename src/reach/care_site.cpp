/*
 * Supplies the hospitals an ambulance can be sent to, and prices a ride to one of them. careSites
 * starts from the fixed list below. It then adds one made-up referral hospital, placed at the
 * centre of each configured city, for every city the list leaves out. nearestCare scans that
 * combined list by kmBetween distance. ambulanceQuote asks priceTrip for a "ride" with the vehicle
 * set to "ambulance". The list is rebuilt on every call, so each caller gets its own vector.
 */
#include "reach/care_site.h"

#include "market/market_config.h"
#include "rides/geo.h"
#include "rides/price_trip.h"

#include <QSet>
#include <limits>

namespace {

CareSite site(const char* id, const char* nameEn, const char* nameKm, const char* cityId,
              double lat, double lng) {
    return CareSite{QString::fromUtf8(id),
                    QString::fromUtf8(nameEn),
                    QString::fromUtf8(nameKm),
                    QString::fromUtf8(cityId),
                    lat,
                    lng};
}

std::vector<CareSite> builtIn() {
    return {
        site("calmette", "Calmette Hospital", "មន្ទីរពេទ្យកាល់ម៉ែត", "phnom_penh", 11.5634, 104.9305),
        site("friendship", "Khmer-Soviet Friendship Hospital", "មន្ទីរពេទ្យមិត្តភាព", "phnom_penh",
             11.552, 104.916),
        site("royal_pp", "Royal Phnom Penh Hospital", "មន្ទីរពេទ្យរ៉ូយ៉ាល់ភ្នំពេញ", "phnom_penh", 11.548,
             104.927),
        site("kantha_bopha", "Kantha Bopha", "មន្ទីរកុមារកន្ធបុប្ផា", "phnom_penh", 11.568, 104.931),
        site("hope", "Sihanouk Hospital Center of HOPE", "មន្ទីរពេទ្យសង្ឃឹម", "phnom_penh", 11.544,
             104.918),
        site("kossamak", "Preah Kossamak Hospital", "មន្ទីរពេទ្យព្រះកុសុមៈ", "phnom_penh", 11.562,
             104.92),
        site("ahc", "Angkor Hospital for Children", "មន្ទីរពេទ្យកុមារអង្គរ", "siem_reap", 13.357,
             103.855),
        site("sr_provincial", "Siem Reap Referral Hospital", "មន្ទីរពេទ្យបង្អែកសៀមរាប", "siem_reap",
             13.3633, 103.8564),
    };
}

} // namespace

std::vector<CareSite> careSites() {
    std::vector<CareSite> sites = builtIn();
    // Collect the cities that already have at least one built-in hospital, so the loop below only
    // fills gaps; a city with several built-ins gets nothing added.
    QSet<QString> served;
    for (const CareSite& s : sites)
        served.insert(s.cityId);
    // Each added entry gets the id "ref_" plus the city id and the city's own coordinates, so it
    // sits exactly at the city centre.
    for (const City& c : MarketConfig::cambodia().cities)
        if (!served.contains(c.id))
            sites.push_back(CareSite{
                QStringLiteral("ref_") + c.id, c.nameEn + QStringLiteral(" Referral Hospital"),
                QStringLiteral("មន្ទីរពេទ្យបង្អែក") + c.nameKm, c.id, c.lat, c.lng});
    return sites;
}

CareSite nearestCare(double lat, double lng) {
    const std::vector<CareSite> sites = careSites();
    // Starting from front() needs a non-empty list, which the built-in entries guarantee. Infinity
    // lets the first site win the first comparison.
    const CareSite* best = &sites.front();
    double bestKm = std::numeric_limits<double>::infinity();
    for (const CareSite& s : sites) {
        const double km = kmBetween(lat, lng, s.lat, s.lng);
        // The strict comparison keeps the earlier site on an exact tie, so a built-in hospital
        // beats an added one at equal distance.
        if (km < bestKm) {
            bestKm = km;
            best = &s;
        }
    }
    // best points into the local vector, so the site is copied out before that vector goes away.
    return *best;
}

TripQuote ambulanceQuote(double fromLat, double fromLng, double toLat, double toLng) {
    PriceOptions options;
    options.vehicle = QStringLiteral("ambulance");
    return priceTrip(QStringLiteral("ride"), fromLat, fromLng, toLat, toLng, options);
}
