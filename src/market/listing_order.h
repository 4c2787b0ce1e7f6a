#pragma once

#include "market/market_api.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class MivoState;

// Sends the order of a booking that names a published listing, once the buyer
// says they have paid, with the payment's ledger line id. None when the
// booking names no listing or the service took the order; else the code that
// stops the payment flow: "sign_in" (signed out), the service's refusal
// ("price_changed", "item_gone", "listing_gone", "own_listing", ...) or
// "failed" (the service could not be reached). The order's terms are taken
// from the store before anything is awaited.
QCoro::Task<std::optional<QString>> placeListingOrder(MivoState& store, QString lineId,
                                                      MarketApi api);
