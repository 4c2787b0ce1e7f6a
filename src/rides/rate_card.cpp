/*
 * Holds the rate cards that price trips and bonuses, reads and writes them as JSON, and keeps a
 * process-wide registry of known cards with one active card. A fare takes its rates from kindFor
 * and scale, its leg from roadMeters, averageMinutes or pricedLeg, and its total from fareCents.
 * driverBonusCents and companyFastTipCents reuse the same rates for speed bonuses. Arithmetic on
 * cents and metres goes through the saturating helpers. adopt makes a card active and keeps
 * earlier ones findable by id.
 */
#include "rides/rate_card.h"

#include "model/json_read.h"
#include "rides/cambodia_rules.h"
#include "rides/saturating.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Priced when a card has neither the asked kind nor "delivery"; unlike the
// built-in "delivery" it is scaled.
constexpr RateKind kFallbackKind{40, 18, 2, 0, true};

// The longest road distance the service may claim for one trip.
constexpr std::int64_t kMaxRouteMeters = 2'000'000;

std::optional<std::int64_t> intMember(const Json& object, const char* key) {
    return jread::integer(jread::member(object, key));
}

// The active card is always also listed in `known` under its id; reset drops every adopted card
// and restores only the built-in one.
struct Registry {
    std::map<QString, std::shared_ptr<const RateCard>> known;
    std::shared_ptr<const RateCard> active;

    Registry() { reset(); }
    void reset() {
        known.clear();
        active = std::make_shared<const RateCard>(RateCard::builtIn());
        known[active->id] = active;
    }
};

Registry& registry() {
    // Function-local static, built on first use.
    static Registry r;
    return r;
}

} // namespace

namespace sat = saturating;

Json RateKind::toJson() const {
    return Json{{"base", base},
                {"perKm", perKm},
                {"perMin", perMin},
                {"perHour", perHour},
                {"scaled", scaled}};
}

// base, perKm and perMin are required, and perHour defaults to 0.
std::optional<RateKind> RateKind::fromJson(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    auto base = intMember(v, "base");
    auto perKm = intMember(v, "perKm");
    auto perMin = intMember(v, "perMin");
    if (!base || !perKm || !perMin)
        return std::nullopt;
    RateKind k;
    k.base = *base;
    k.perKm = *perKm;
    k.perMin = *perMin;
    k.perHour = intMember(v, "perHour").value_or(0);
    const Json* scaled = jread::member(v, "scaled");
    // Only an explicit boolean false turns scaling off; a missing, null or non-boolean "scaled"
    // leaves it on.
    k.scaled = !(scaled && scaled->is_boolean() && !scaled->get<bool>());
    return k;
}

Json RateCard::toJson() const {
    Json k = Json::object();
    for (const auto& [name, kind] : kinds)
        k[toStd(name)] = kind.toJson();
    Json s = Json::object();
    for (const auto& [vehicle, scale] : scales)
        s[toStd(vehicle)] = scale;
    return Json{{"id", toStd(id)},
                {"kinds", k},
                {"scales", s},
                {"defaultScale", defaultScale},
                {"minCents", minCents},
                {"roadFactor", roadFactor},
                {"minMeters", minMeters},
                {"fallbackMinPerKm", fallbackMinPerKm},
                {"dayHours", dayHours}};
}

// The card needs a non-empty id and object-valued kinds and scales. Kinds that fail to parse are
// skipped, but at least one must remain; scales that are not integers are dropped.
std::optional<RateCard> RateCard::fromJson(const Json& v) {
    const Json* id = jread::member(v, "id");
    const Json* kinds = jread::member(v, "kinds");
    const Json* scales = jread::member(v, "scales");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty() || !kinds ||
        !kinds->is_object() || !scales || !scales->is_object())
        return std::nullopt;
    RateCard card;
    card.id = toQ(id->get_ref<const std::string&>());
    for (auto it = kinds->begin(); it != kinds->end(); ++it)
        if (auto kind = RateKind::fromJson(it.value()))
            card.kinds.emplace_back(toQ(it.key()), *kind);
    if (card.kinds.empty())
        return std::nullopt;
    for (auto it = scales->begin(); it != scales->end(); ++it)
        if (auto scale = jread::integer(&it.value()))
            card.scales.emplace_back(toQ(it.key()), *scale);
    // A setting that is absent or below 1 falls back to the built-in default; for example,
    // minCents 0 becomes 50.
    auto positive = [&](const char* key, std::int64_t fallback) {
        auto value = intMember(v, key);
        return value && *value >= 1 ? *value : fallback;
    };
    card.defaultScale = positive("defaultScale", 130);
    card.minCents = positive("minCents", 50);
    card.roadFactor = positive("roadFactor", 1300);
    card.minMeters = positive("minMeters", 500);
    card.fallbackMinPerKm = positive("fallbackMinPerKm", 3);
    card.dayHours = positive("dayHours", 8);
    return card;
}

const RateCard& RateCard::builtIn() {
    static const RateCard card = [] {
        RateCard c;
        c.id = QStringLiteral("mivo-kh-1");
        // The built-in delivery kind is unscaled; every other kind is multiplied by the vehicle's
        // percentage.
        c.kinds = {{QStringLiteral("delivery"), RateKind{40, 18, 2, 0, false}},
                   {QStringLiteral("ride"), RateKind{50, 22, 3, 0, true}},
                   {QStringLiteral("rent"), RateKind{100, 22, 3, 100, true}},
                   {QStringLiteral("rent-self"), RateKind{100, 22, 0, 100, true}}};
        // Scales are percentages of the running fare: car 180 means 1.8 times.
        c.scales = {{QStringLiteral("bicycle"), 70},   {QStringLiteral("motorcycle"), 100},
                    {QStringLiteral("tuktuk"), 130},   {QStringLiteral("remorque"), 140},
                    {QStringLiteral("car"), 180},      {QStringLiteral("van6"), 220},
                    {QStringLiteral("ambulance"), 220}};
        return c;
    }();
    return card;
}

std::optional<RateCard> RateCard::known(const QString& id) {
    auto& r = registry();
    auto it = r.known.find(id);
    if (it == r.known.end())
        return std::nullopt;
    // Callers get a copy of the stored card.
    return *it->second;
}

RateCard RateCard::active() {
    return *registry().active;
}

void RateCard::adopt(const RateCard& card) {
    auto& r = registry();
    auto shared = std::make_shared<const RateCard>(card);
    // Adopting a card with an id already known replaces that entry.
    r.known[card.id] = shared;
    r.active = shared;
}

void RateCard::resetRegistry() {
    registry().reset();
}

const RateKind* RateCard::kind(const QString& name) const {
    for (const auto& [n, k] : kinds)
        if (n == name)
            return &k;
    return nullptr;
}

// Tries the asked kind, then the card's own "delivery", then kFallbackKind.
RateKind RateCard::kindFor(const QString& name) const {
    if (const RateKind* k = kind(name))
        return *k;
    if (const RateKind* k = kind(QStringLiteral("delivery")))
        return *k;
    return kFallbackKind;
}

// An unlisted vehicle gets defaultScale.
std::int64_t RateCard::scale(const QString& vehicle) const {
    for (const auto& [id, percent] : scales)
        if (id == vehicle)
            return percent;
    return defaultScale;
}

std::int64_t RateCard::averageMinutes(std::int64_t meters) const {
    // Ceiling of fallbackMinPerKm per kilometre, at least 1: with 3, 1200 m gives (3600 + 999) /
    // 1000 = 4 minutes.
    return std::max<std::int64_t>(sat::add(sat::mul(fallbackMinPerKm, meters), 999) / 1000, 1);
}

std::int64_t RateCard::roadMeters(double km) const {
    const std::int64_t m = sat::round(km * 1000);
    // roadFactor is per mille, rounded: 1300 and 2000 m give (2,600,000 + 500) / 1000 = 2600 m,
    // never below minMeters.
    const std::int64_t road = sat::add(sat::mul(roadFactor, m), 500) / 1000;
    return std::max(road, minMeters);
}

Leg RateCard::pricedLeg(std::optional<std::int64_t> routeMeters,
                        std::optional<std::int64_t> traffic, double km) const {
    const std::int64_t straight = sat::round(km * 1000);
    // A route shorter than half the straight line, under minMeters or over kMaxRouteMeters is
    // rejected. With a zero straight distance, the floor is minMeters.
    const std::int64_t floor = straight > 0 ? straight / 2 : minMeters;
    Leg leg;
    if (routeMeters && floor <= *routeMeters && minMeters <= *routeMeters &&
        *routeMeters <= kMaxRouteMeters) {
        leg.meters = *routeMeters;
        leg.routed = true;
    } else {
        leg.meters = roadMeters(km);
    }
    // Service minutes are clamped to 1–1440; without them the leg takes the card's average.
    leg.minutes =
        traffic ? std::clamp<std::int64_t>(*traffic, 1, 1440) : averageMinutes(leg.meters);
    return leg;
}

std::int64_t RateCard::fareCents(std::int64_t hours, const QString& kindName, std::int64_t meters,
                                 std::int64_t minutes, const QString& vehicle) const {
    const RateKind k = kindFor(kindName);
    const std::int64_t s = k.scaled ? scale(vehicle) : 100;
    // Running fare for a ride of 5000 m and 10 minutes: 50 + (110,000 + 500) / 1000 = 110, plus
    // 30, gives 190; a tuktuk's 130 % then gives (24,700 + 50) / 100 = 247 cents.
    const std::int64_t running =
        sat::add(sat::add(k.base, sat::add(sat::mul(meters, k.perKm), 500) / 1000),
                 sat::mul(minutes, k.perMin));
    std::int64_t hourly = 0;
    if (k.perHour > 0 && hours > 0) {
        // Whole days bill dayHours each, and the rest of a day is capped at dayHours: 30 hours
        // with 8 gives 8 + min(6, 8) = 14.
        const std::int64_t billable =
            sat::add(sat::mul(hours / 24, dayHours), std::min(hours % 24, dayHours));
        hourly = sat::mul(billable, k.perHour);
    }
    // Rent pays the larger of distance-and-time pricing and hourly pricing.
    const std::int64_t chosen = std::max(running, hourly);
    const std::int64_t fare = sat::add(sat::mul(chosen, s), 50) / 100;
    // Every fare is at least minCents.
    return std::max(fare, minCents);
}

std::optional<std::int64_t> RateCard::postedLimitKmh(const QString& vehicle, bool inTown) {
    // No limit for bicycles, so no speed check applies; boats get 0, which driverBonusCents takes
    // as no bonus.
    if (CambodiaRules::isBicycle(vehicle))
        return std::nullopt;
    const QString v = CambodiaRules::normKind(vehicle);
    if (v == QLatin1String("boat"))
        return 0;
    const bool trailer = CambodiaRules::isMotorcycleWithTrailer(v);
    const bool threeWheeler = CambodiaRules::isTricycle(v);
    const bool motorcycle = CambodiaRules::isMotorcycle(v) || trailer;
    const bool car = v == QLatin1String("car") || v == QLatin1String("van6") ||
                     v == QLatin1String("van") || v == QLatin1String("ambulance");
    // In town, only the car class without motorcycle or three-wheeler traits gets 40; everything
    // else gets 30.
    if (inTown)
        return car && !motorcycle && !threeWheeler ? 40 : 30;
    if (threeWheeler || trailer)
        return 40;
    if (motorcycle)
        return 60;
    if (car)
        return 80;
    return 40;
}

std::int64_t RateCard::driverBonusCents(std::int64_t actualMinutes, const QString& kindName,
                                        std::int64_t meters, const QString& vehicle) const {
    // Only these three kinds earn a bonus; "rent-self" does not.
    if (kindName != QLatin1String("delivery") && kindName != QLatin1String("ride") &&
        kindName != QLatin1String("rent"))
        return 0;
    if (meters < 1 || actualMinutes < 1)
        return 0;
    const std::int64_t expected = averageMinutes(meters);
    if (actualMinutes >= expected)
        return 0;
    // Trips up to 20 km are judged by town limits.
    const auto limit = postedLimitKmh(vehicle, meters <= 20'000);
    if (limit == 0)
        return 0;
    // A bonus that would need speeding pays nothing: 10,000 m in 8 minutes is 600,000 > 30 × 1000
    // × 8 = 240,000 at 30 km/h.
    if (limit && sat::mul(meters, 60) > sat::mul(sat::mul(*limit, 1000), actualMinutes))
        return 0;
    const RateKind k = kindFor(kindName);
    const std::int64_t s = k.scaled ? scale(vehicle) : 100;
    // The per-minute rate is scaled by vehicle exactly as the fare is.
    const std::int64_t perMinute = sat::add(sat::mul(k.perMin, s), 50) / 100;
    if (perMinute <= 0)
        return 0;
    // Minutes saved against the card's average, times that rate.
    return sat::mul(expected - actualMinutes, perMinute);
}

std::int64_t RateCard::companyFastTipCents(std::int64_t actualMinutes, std::int64_t fare,
                                           const QString& kindName, std::int64_t meters,
                                           const QString& vehicle) const {
    const std::int64_t bonus = driverBonusCents(actualMinutes, kindName, meters, vehicle);
    if (bonus <= 0 || fare <= 0)
        return 0;
    // About 1 % of the fare: 1000 cents gives (5000 + 50) / 100 / 5 = 10, while 89 cents gives 4 /
    // 5 = 0, so no tip.
    const std::int64_t cap = sat::add(sat::mul(fare, 5), 50) / 100 / 5;
    if (cap < 1)
        return 0;
    return std::min(bonus, cap);
}
