#pragma once

#include "identity/auth_api.h"
#include "rides/rate_card.h"

#include <QCoroTask>
#include <optional>

inline constexpr int kCardLimitMs = 8000;

// The service's current card (GET /v1/card, no session), or none on any
// failure. Never throws.
QCoro::Task<std::optional<RateCard>> fetchRateCard(QString baseUrl = serviceBaseUrl(),
                                                   int limitMs = kCardLimitMs);
