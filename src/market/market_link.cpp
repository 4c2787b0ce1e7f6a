/*
 * Builds the publisher and the order book on the same store; api() wraps the store's client as it
 * is at each call.
 */
#include "market/market_link.h"

#include "model/state.h"

MarketLink::MarketLink(MivoState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
    , publisher_(state)
    , orders_(state) {}

MarketApi MarketLink::api() const {
    return MarketApi(state_.api);
}
