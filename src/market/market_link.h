#pragma once

#include "market/market_api.h"
#include "market/market_publisher.h"
#include "market/order_book.h"

#include <QObject>

class MivoState;

// The app's side of the shared market, one per window: the calls, the
// publisher of this user's listings and the book of their orders. The shell
// creates it beside the store; screens reach it through MarketScope.
class MarketLink : public QObject {
    Q_OBJECT

public:
    explicit MarketLink(MivoState& state, QObject* parent = nullptr);

    MivoState& state() const { return state_; }
    // The calls, through the store's service client as it is now.
    MarketApi api() const;
    MarketPublisher& publisher() { return publisher_; }
    OrderBook& orders() { return orders_; }

private:
    MivoState& state_;
    MarketPublisher publisher_;
    OrderBook orders_;
};
