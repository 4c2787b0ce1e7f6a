#pragma once

#include "market_store.h"
#include "service_router.h"

// The shared market's listings on "/v1/market/...": sellers publish shops and
// their items, photos, vehicles and sales under ids they chose, each owned by
// the account that published it; only that account changes or takes it down.
// Buyers browse them without signing in. Every listing is checked with the
// rules a lister's own app applies, and answers that rule's code.
class MarketRoutes {
public:
    explicit MarketRoutes(MarketStore& store);

    void install(ServiceRouter& router);

    static constexpr const char* kPhotoPath = "/v1/market/photos";

private:
    QHttpServerResponse _publishShop(const ServiceCall& call);
    QHttpServerResponse _browse(const ServiceCall& call);
    QHttpServerResponse _shop(const ServiceCall& call);
    QHttpServerResponse _items(const ServiceCall& call);
    QHttpServerResponse _item(const ServiceCall& call);
    QHttpServerResponse _addItems(const ServiceCall& call);
    QHttpServerResponse _takeDownItem(const ServiceCall& call);
    QHttpServerResponse _uploadPhoto(const ServiceCall& call);
    QHttpServerResponse _photo(const ServiceCall& call);
    QHttpServerResponse _publishVehicle(const ServiceCall& call);
    QHttpServerResponse _vehicles(const ServiceCall& call);
    QHttpServerResponse _publishSale(const ServiceCall& call);
    QHttpServerResponse _removeSale(const ServiceCall& call);
    QHttpServerResponse _sales(const ServiceCall& call);

    MarketStore& store_;
};
