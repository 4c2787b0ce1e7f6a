#pragma once

#include "accounts.h"
#include "market_store.h"
#include "service_router.h"

#include "rides/rate_card.h"

// Orders on the shared market. A buyer's paid order names the listing, the
// items and quantities (or a vehicle's terms), the rail, a note and the
// ledger line of the payment; the service prices it from the listing alone
// and refuses it when the buyer's app priced it otherwise ("price_changed")
// or the listing is gone. The seller moves it along; both sides follow the
// changes through one cursor of every order they take part in.
class MarketOrders {
public:
    MarketOrders(MarketStore& store, Accounts& accounts, const RateCard& card);

    void install(ServiceRouter& router);

    static constexpr int kMostLines = 100;
    static constexpr int kMostChanges = 200;

private:
    QHttpServerResponse _place(const ServiceCall& call);
    QHttpServerResponse _changes(const ServiceCall& call);
    QHttpServerResponse _status(const ServiceCall& call);

    MarketStore& store_;
    Accounts& accounts_;
    const RateCard& card_;
};
