#pragma once

#include "market_photos.h"
#include "service_db.h"

#include "market/market_records.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The shared market's tables: listings owned by accounts, their photos, and
// the orders between buyers and sellers. Every value is bound, never spliced
// into the SQL; positions are stored rounded, so a seller's place is known to
// about a kilometre.
class MarketStore {
public:
    explicit MarketStore(ServiceDb& db);

    // Degrees are kept to two decimals (about 1.1 km).
    static double roundPosition(double degrees);

    // What a publish of a listing under a chosen id came to.
    enum class Put { created, repeated, notOwner };

    struct ShopRow {
        MarketShop shop;
        QString sellerIdNumber;
        bool takenDown = false;
    };
    Put putShop(const ShopRow& row);
    std::optional<ShopRow> shop(const QString& id);
    // The trust desk's take-down (and its undoing); false for an unknown shop.
    bool setTakenDown(const QString& id, bool down);

    // A page of the live shops of a city: nearest to (lat, lng) first, the
    // newest first among equally near ones. `query` (lower case) must appear
    // in the shop's name or kind or in one of its live items. `after` is the
    // cursor a page before gave.
    struct ShopPage {
        std::vector<MarketShop> shops;
        QString next;
    };
    ShopPage browse(const QString& cityId, const QString& query, double lat, double lng,
                    const QString& after, int limit);

    bool hasPhoto(const QString& id);
    void putPhoto(const QString& ownerId, const CheckedPhoto& photo, const QByteArray& bytes);
    // The photo's bytes (or its preview) while a live item of a live shop
    // shows it; none otherwise.
    std::optional<QByteArray> photo(const QString& id, bool preview);

    struct ItemRow {
        MarketItem item;
        bool removed = false;
    };
    // The item's shop must exist; its owner is checked by the caller.
    Put putItem(const MarketItem& item);
    std::optional<ItemRow> item(const QString& id);
    bool removeItem(const QString& id);
    // The shop's live items in the order they were listed, after the cursor
    // a page before gave.
    struct ItemPage {
        std::vector<MarketItem> items;
        QString next;
    };
    ItemPage items(const QString& shopId, const QString& after, int limit);

    Put putVehicle(const MarketVehicle& vehicle);
    std::optional<MarketVehicle> vehicle(const QString& id);
    // The listings within `km` of (lat, lng), nearest first; a radius of 101
    // or more is the whole country.
    std::vector<MarketVehicle> vehiclesNear(double lat, double lng, double km, int limit);

    struct SaleRow {
        MarketSale sale;
        QString sellerIdNumber;
        bool removed = false;
    };
    Put putSale(const SaleRow& row);
    std::optional<SaleRow> sale(const QString& id);
    bool removeSale(const QString& id);
    std::vector<MarketSale> salesNear(double lat, double lng, double km, const QString& kind,
                                      int limit);

    // A new order, or the one the buyer already placed under that ledger line.
    struct Placed {
        MarketOrder order;
        bool repeated = false;
    };
    Placed placeOrder(const MarketOrder& order);
    std::optional<MarketOrder> order(const QString& id);
    // The order a buyer placed under one of their ledger lines.
    std::optional<MarketOrder> orderOfLine(const QString& buyerId, const QString& lineId);
    // Orders the account bought or sells that changed after `afterSeq`, oldest
    // change first.
    std::vector<MarketOrder> ordersChanged(const QString& accountId, std::int64_t afterSeq,
                                           int limit);
    // None when the order's status is no longer the one `order` holds.
    std::optional<MarketOrder> setStatus(const MarketOrder& order, const QString& status);

private:
    std::int64_t _next(const char* counter);
    std::optional<MarketOrder> _orderWhere(const char* sql, const QString& a, const QString& b);

    ServiceDb& db_;
};
