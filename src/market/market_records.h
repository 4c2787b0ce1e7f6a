#pragma once

#include "model/json_text.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The shared market's listings and orders as the service hands them to every
// buyer and seller: one writer (the service's) and one checking reader (the
// app's) for each. Money travels as whole US cents; readers never throw and
// give none for a value they cannot trust.

// A shop that a seller published.
struct MarketShop {
    QString id;
    QString ownerId;
    QString kind;
    QString name;
    QString cityId;
    QString note;
    std::int64_t openHour = 8;
    std::int64_t closeHour = 21;
    QString sellerName;
    QString sellerPhone;
    double latitude = 0;
    double longitude = 0;
    std::int64_t itemCount = 0;
    // A picture for the shop's card (its newest item's), or empty.
    QString photoId;

    Json toJson() const;
    static std::optional<MarketShop> fromJson(const Json& value);
};

// One item of a published shop.
struct MarketItem {
    QString id;
    QString shopId;
    QString description;
    std::int64_t cents = 0;
    QString photoId;

    double usd() const { return double(cents) / 100; }
    Json toJson() const;
    static std::optional<MarketItem> fromJson(const Json& value);
};

// A vehicle someone listed for rides or rent.
struct MarketVehicle {
    QString id;
    QString ownerId;
    QString kind;
    bool withDriver = false;
    QString note;
    QString cityId;
    double latitude = 0;
    double longitude = 0;

    Json toJson() const;
    static std::optional<MarketVehicle> fromJson(const Json& value);
};

// A vehicle someone offers for sale.
struct MarketSale {
    QString id;
    QString ownerId;
    QString kind;
    QString title;
    QString note;
    std::int64_t cents = 0;
    QString sellerName;
    QString sellerPhone;
    QString cityId;
    double latitude = 0;
    double longitude = 0;

    double usd() const { return double(cents) / 100; }
    Json toJson() const;
    static std::optional<MarketSale> fromJson(const Json& value);
};

// One line of an order: what, how many, and the unit price the service took
// from the listing.
struct OrderLine {
    QString itemId;
    QString description;
    std::int64_t qty = 1;
    std::int64_t cents = 0;

    Json toJson() const;
    static std::optional<OrderLine> fromJson(const Json& value);
};

// An order as both sides see it; `status` moves new → accepted → ready →
// delivered, or to refused before delivery.
struct MarketOrder {
    QString id;
    // The buyer's ledger line id of the payment.
    QString lineId;
    QString buyerId;
    QString buyerName;
    QString sellerId;
    // "shop", "vehicle" or "sale", and that listing's id.
    QString listingKind;
    QString listingId;
    QString title;
    std::vector<OrderLine> lines;
    std::int64_t cents = 0;
    QString rail;
    QString note;
    QString status;
    // Grows with every change the service makes to any order.
    std::int64_t seq = 0;
    QString createdAt;
    QString updatedAt;

    double usd() const { return double(cents) / 100; }
    Json toJson() const;
    static std::optional<MarketOrder> fromJson(const Json& value);
};

namespace OrderStatus {
inline const QString fresh = QStringLiteral("new");
inline const QString accepted = QStringLiteral("accepted");
inline const QString ready = QStringLiteral("ready");
inline const QString delivered = QStringLiteral("delivered");
inline const QString refused = QStringLiteral("refused");

bool known(const QString& status);
// Whether a seller may move an order from `from` to `to`.
bool follows(const QString& from, const QString& to);
} // namespace OrderStatus
