#pragma once

#include "rides/trip_quote.h"

#include <QString>
#include <cstdint>
#include <optional>

// Buying goods from another province: the block rule, shipping by the card, and
// the bulk and landed prices.

// None when both are city ids (one province to itself included), else
// "unknown_place".
std::optional<QString> tradeBlock(const QString& fromCityId, const QString& toCityId);
// The card's delivery price from one city centre to the other; both must be
// city ids.
TripQuote shipQuote(const QString& fromCityId, const QString& toCityId);
std::optional<TripQuote> shipBetween(const QString& fromCityId, const QString& toCityId);

// One haul per 20 units or part of one, for 1 to 1 000 000 units.
std::int64_t haulCount(std::int64_t quantity);
// The quantity held within 1 … 1 000 000 times the unit price in whole cents.
double bulkUsd(std::int64_t quantity, double unitUsd);
// The goods plus the hauls that carry them.
double landedUsd(std::int64_t quantity, double haulUsd, double unitUsd);

// The short form of a fare proof shown beside a price.
QString proofTag(const QString& proof);
