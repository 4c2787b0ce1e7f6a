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
    bool operator==(const RateCard&) const = default;
};
