/*
 * Converts the market's shop, item, vehicle, sale, order-line and order records to and from JSON,
 * and holds the rules for order statuses. Each toJson writes every field under the same key its
 * fromJson reads. Each fromJson returns none when a field it cannot do without fails: a non-empty
 * id, cents in range, a known status, or a quantity in range. Other text falls back to empty, and
 * numbers fall back to clamped defaults. An order reads its lines through OrderLine::fromJson and
 * drops bad lines one by one instead of failing. OrderStatus::follows lists the steps a seller may
 * take between statuses.
 */
#include "market/market_records.h"

#include "market/market_limits.h"
#include "model/json_read.h"

#include <algorithm>

using namespace jread;

namespace {

// Every string field is written through toStd, so all records encode text the same way.
Json str(const QString& s) {
    return toStd(s);
}

// A listing or order id: a non-empty string.
std::optional<QString> idOf(const Json& v, const char* key) {
    // A missing key, a non-string value or an empty string all give none; for example {"id": 7}
    // gives none, not "7".
    const Json* id = member(v, key);
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    return toQ(id->get_ref<const std::string&>());
}

// Whole cents from 0 up to `most`, or none.
std::optional<std::int64_t> centsOf(const Json& v, const char* key, std::int64_t most) {
    // Both ends are inclusive: 0 and `most` pass, while -1 and most + 1 give none. Zero passes
    // here, so callers that need a positive price check for it themselves.
    const auto c = integer(member(v, key));
    if (!c || *c < 0 || *c > most)
        return std::nullopt;
    return c;
}

// Missing or unusable text falls back to an empty QString through textOr, so no text field ever
// makes a record fail.
QString textAt(const Json& v, const char* key) {
    return textOr(v, key, QString());
}

} // namespace

// MarketShop ------------------------------------------------------------------

Json MarketShop::toJson() const {
    // Keys match those fromJson reads back, so a record written here reads back with the same
    // values as long as they lie inside the ranges fromJson keeps.
    return Json{{"id", str(id)},
                {"ownerId", str(ownerId)},
                {"kind", str(kind)},
                {"name", str(name)},
                {"cityId", str(cityId)},
                {"note", str(note)},
                {"openHour", openHour},
                {"closeHour", closeHour},
                {"sellerName", str(sellerName)},
                {"sellerPhone", str(sellerPhone)},
                {"latitude", latitude},
                {"longitude", longitude},
                {"itemCount", itemCount},
                {"photoId", str(photoId)}};
}

// Only the id is required; any other bad or missing field is replaced, never a reason to drop the
// shop.
std::optional<MarketShop> MarketShop::fromJson(const Json& v) {
    const auto id = idOf(v, "id");
    if (!id)
        return std::nullopt;
    MarketShop s;
    s.id = *id;
    s.ownerId = textAt(v, "ownerId");
    s.kind = textAt(v, "kind");
    s.name = textAt(v, "name");
    s.cityId = textAt(v, "cityId");
    s.note = textAt(v, "note");
    // Hours fall back to 8 and 21, the same as the struct's defaults, and are clamped to 0..24;
    // for example 30 becomes 24 and -2 becomes 0. Nothing makes openHour come before closeHour.
    s.openHour = std::clamp<std::int64_t>(wholeOr(v, "openHour", 8), 0, 24);
    s.closeHour = std::clamp<std::int64_t>(wholeOr(v, "closeHour", 21), 0, 24);
    s.sellerName = textAt(v, "sellerName");
    s.sellerPhone = textAt(v, "sellerPhone");
    s.latitude = coordinateOr(v, "latitude", 90, 0);
    s.longitude = coordinateOr(v, "longitude", 180, 0);
    // A negative count becomes 0; for example -3 reads as 0.
    s.itemCount = std::max<std::int64_t>(wholeOr(v, "itemCount", 0), 0);
    s.photoId = textAt(v, "photoId");
    return s;
}

// MarketItem ------------------------------------------------------------------

Json MarketItem::toJson() const {
    return Json{{"id", str(id)},
                {"shopId", str(shopId)},
                {"description", str(description)},
                {"cents", cents},
                {"photoId", str(photoId)}};
}

std::optional<MarketItem> MarketItem::fromJson(const Json& v) {
    const auto id = idOf(v, "id");
    const auto cents = centsOf(v, "cents", kMostListingCents);
    // A zero price passes centsOf but is refused here, so an item priced at 0 cents never loads.
    if (!id || !cents || *cents < 1)
        return std::nullopt;
    // The braces fill the fields in declaration order (id, shopId, description, cents, photoId),
    // so reordering the struct's fields would silently put values in the wrong place.
    return MarketItem{*id, textAt(v, "shopId"), textAt(v, "description"), *cents,
                      textAt(v, "photoId")};
}

// MarketVehicle ---------------------------------------------------------------

Json MarketVehicle::toJson() const {
    return Json{{"id", str(id)},        {"ownerId", str(ownerId)},
                {"kind", str(kind)},    {"withDriver", withDriver},
                {"note", str(note)},    {"cityId", str(cityId)},
                {"latitude", latitude}, {"longitude", longitude}};
}

// A vehicle has no price, so the id is its only required field.
std::optional<MarketVehicle> MarketVehicle::fromJson(const Json& v) {
    const auto id = idOf(v, "id");
    if (!id)
        return std::nullopt;
    MarketVehicle m;
    m.id = *id;
    m.ownerId = textAt(v, "ownerId");
    m.kind = textAt(v, "kind");
    m.withDriver = exactlyTrue(v, "withDriver");
    m.note = textAt(v, "note");
    m.cityId = textAt(v, "cityId");
    m.latitude = coordinateOr(v, "latitude", 90, 0);
    m.longitude = coordinateOr(v, "longitude", 180, 0);
    return m;
}

// MarketSale ------------------------------------------------------------------

Json MarketSale::toJson() const {
    return Json{{"id", str(id)},
                {"ownerId", str(ownerId)},
                {"kind", str(kind)},
                {"title", str(title)},
                {"note", str(note)},
                {"cents", cents},
                {"sellerName", str(sellerName)},
                {"sellerPhone", str(sellerPhone)},
                {"cityId", str(cityId)},
                {"latitude", latitude},
                {"longitude", longitude}};
}

std::optional<MarketSale> MarketSale::fromJson(const Json& v) {
    const auto id = idOf(v, "id");
    const auto cents = centsOf(v, "cents", kMostListingCents);
    // As with items, a sale needs an id and a price of at least one cent.
    if (!id || !cents || *cents < 1)
        return std::nullopt;
    MarketSale s;
    s.id = *id;
    s.ownerId = textAt(v, "ownerId");
    s.kind = textAt(v, "kind");
    s.title = textAt(v, "title");
    s.note = textAt(v, "note");
    s.cents = *cents;
    s.sellerName = textAt(v, "sellerName");
    s.sellerPhone = textAt(v, "sellerPhone");
    s.cityId = textAt(v, "cityId");
    s.latitude = coordinateOr(v, "latitude", 90, 0);
    s.longitude = coordinateOr(v, "longitude", 180, 0);
    return s;
}

// OrderLine -------------------------------------------------------------------

Json OrderLine::toJson() const {
    return Json{
        {"itemId", str(itemId)}, {"description", str(description)}, {"qty", qty}, {"cents", cents}};
}

std::optional<OrderLine> OrderLine::fromJson(const Json& v) {
    const auto qty = integer(member(v, "qty"));
    const auto cents = centsOf(v, "cents", kMostListingCents);
    // The quantity must lie in 1..kMostOrderQty. Unlike items, a line needs no id, and a unit
    // price of 0 passes.
    if (!qty || *qty < 1 || *qty > kMostOrderQty || !cents)
        return std::nullopt;
    return OrderLine{textAt(v, "itemId"), textAt(v, "description"), *qty, *cents};
}

// MarketOrder -----------------------------------------------------------------

Json MarketOrder::toJson() const {
    // Lines are written in the order the order holds them.
    Json lineList = Json::array();
    for (const OrderLine& l : lines)
        lineList.push_back(l.toJson());
    return Json{{"id", str(id)},
                {"lineId", str(lineId)},
                {"buyerId", str(buyerId)},
                {"buyerName", str(buyerName)},
                {"sellerId", str(sellerId)},
                {"listingKind", str(listingKind)},
                {"listingId", str(listingId)},
                {"title", str(title)},
                {"lines", std::move(lineList)},
                {"cents", cents},
                {"rail", str(rail)},
                {"note", str(note)},
                {"status", str(status)},
                {"seq", seq},
                {"createdAt", str(createdAt)},
                {"updatedAt", str(updatedAt)}};
}

std::optional<MarketOrder> MarketOrder::fromJson(const Json& v) {
    const auto id = idOf(v, "id");
    // The total may reach kMostListingCents * kMostOrderQty, which is one line at the top price
    // and the top quantity. It is not checked against the sum of the lines.
    const auto cents = centsOf(v, "cents", kMostListingCents * kMostOrderQty);
    const QString status = textAt(v, "status");
    // A status outside the five known words rejects the whole order.
    if (!id || !cents || !OrderStatus::known(status))
        return std::nullopt;
    MarketOrder o;
    o.id = *id;
    o.lineId = textAt(v, "lineId");
    o.buyerId = textAt(v, "buyerId");
    o.buyerName = textAt(v, "buyerName");
    o.sellerId = textAt(v, "sellerId");
    o.listingKind = textAt(v, "listingKind");
    o.listingId = textAt(v, "listingId");
    o.title = textAt(v, "title");
    // Missing or non-array lines leave the list empty. Each bad line is dropped alone, so an order
    // can load with fewer lines than were sent.
    if (const Json* lines = member(v, "lines"); lines && lines->is_array())
        for (const Json& l : *lines)
            if (auto line = OrderLine::fromJson(l))
                o.lines.push_back(std::move(*line));
    o.cents = *cents;
    o.rail = textAt(v, "rail");
    o.note = textAt(v, "note");
    o.status = status;
    // A negative seq becomes 0.
    o.seq = std::max<std::int64_t>(wholeOr(v, "seq", 0), 0);
    o.createdAt = textAt(v, "createdAt");
    o.updatedAt = textAt(v, "updatedAt");
    return o;
}

// OrderStatus -----------------------------------------------------------------

bool OrderStatus::known(const QString& status) {
    // The comparison is exact and case-sensitive: "New" is unknown, while "new" (fresh) is known.
    return status == fresh || status == accepted || status == ready || status == delivered ||
           status == refused;
}

// Steps are new to accepted or refused, accepted to ready or refused, and ready to delivered only.
// Delivered, refused and unknown statuses allow no step, and a status never follows itself. For
// example, follows("ready", "refused") is false.
bool OrderStatus::follows(const QString& from, const QString& to) {
    if (from == fresh)
        return to == accepted || to == refused;
    if (from == accepted)
        return to == ready || to == refused;
    if (from == ready)
        return to == delivered;
    return false;
}
