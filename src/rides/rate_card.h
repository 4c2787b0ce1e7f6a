#pragma once

#include "model/json_text.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The tariff of one kind of trip; money in integer US cents.
struct RateKind {
    std::int64_t base = 0;
    std::int64_t perKm = 0;
    std::int64_t perMin = 0;
    std::int64_t perHour = 0;
    bool scaled = true;

    Json toJson() const;
    static std::optional<RateKind> fromJson(const Json& value);
    bool operator==(const RateKind&) const = default;
};

// How one trip's distance and time were settled before pricing.
struct Leg {
    std::int64_t meters = 0;
    std::int64_t minutes = 0;
    bool routed = false;
    bool operator==(const Leg&) const = default;
};

// One pricing table. Immutable once built; kinds and scales keep their order.
class RateCard {
public:
    QString id;
    std::vector<std::pair<QString, RateKind>> kinds;
    std::vector<std::pair<QString, std::int64_t>> scales;
    std::int64_t defaultScale = 130;
    std::int64_t minCents = 50;
    std::int64_t roadFactor = 1300;
    std::int64_t minMeters = 500;
    std::int64_t fallbackMinPerKm = 3;
    std::int64_t dayHours = 8;

    Json toJson() const;
    static std::optional<RateCard> fromJson(const Json& value);

    // The built-in card "mivo-kh-1".
    static const RateCard& builtIn();

    // The process-wide registry: every card seen in this run stays known so that
    // quotes made with it stay checkable.
    // Copies, so that a later adopt never leaves a caller holding a stale card.
    static std::optional<RateCard> known(const QString& id);
    static RateCard active();
    static void adopt(const RateCard& card);
    // Back to the built-in card alone (tests and a fresh store).
    static void resetRegistry();

    const RateKind* kind(const QString& name) const;
    // The tariff pricing uses for a kind: its own, else "delivery", else a fixed
    // scaled fallback.
    RateKind kindFor(const QString& name) const;

    // Per-vehicle multiplier in percent; ids are compared exactly.
    std::int64_t scale(const QString& vehicle) const;
    // Minutes for a road distance at the card's average pace (rounded up, at least 1).
    std::int64_t averageMinutes(std::int64_t meters) const;
    // Road metres for a straight-line distance: roadFactor per mille, at least minMeters.
    std::int64_t roadMeters(double km) const;
    // Accepts the service's road distance only when it is plausible for the straight
    // line; traffic minutes are used whenever given.
    Leg pricedLeg(std::optional<std::int64_t> routeMeters, std::optional<std::int64_t> traffic,
                  double km) const;
    std::int64_t fareCents(std::int64_t hours, const QString& kind, std::int64_t meters,
                           std::int64_t minutes, const QString& vehicle) const;

    // What the company pays a driver who beat the card's average time without
    // breaking the posted limit; never part of the customer's fare.
    std::int64_t driverBonusCents(std::int64_t actualMinutes, const QString& kind,
                                  std::int64_t meters, const QString& vehicle) const;
    // The bonus capped at about 1 % of the fare.
    std::int64_t companyFastTipCents(std::int64_t actualMinutes, std::int64_t fareCents,
                                     const QString& kind, std::int64_t meters,
                                     const QString& vehicle) const;
    // Posted limit in km/h for a vehicle, in or out of town; none for bicycles.
    static std::optional<std::int64_t> postedLimitKmh(const QString& vehicle, bool inTown);

    bool operator==(const RateCard&) const = default;
};
