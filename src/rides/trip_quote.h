#pragma once

#include "model/json_text.h"

#include <QString>
#include <cstdint>
#include <optional>

// One priced trip with the proof over its fare. Immutable.
struct TripQuote {
    QString kind;
    QString vehicle;
    std::int64_t meters = 0;
    std::int64_t minutes = 0;
    std::int64_t hours = 0;
    std::int64_t cents = 0;
    QString proof;
    QString card;
    bool routed = false;

    // Keys "card", "kind", "vehicle", "meters", "minutes", "hours", "cents",
    // "proof", "routed", in that order.
    Json toJson() const;
    // None unless every field has its JSON type; never throws.
    static std::optional<TripQuote> fromJson(const Json& value);

    // True when the quote's card is known and both the fare and the proof
    // recompute; `routed` takes no part.
    bool checksOut() const;
    bool operator==(const TripQuote&) const = default;
};
