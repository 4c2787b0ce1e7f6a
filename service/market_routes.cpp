/*
 * Serves the public market's listings: shops and their items, photos, vehicles and one-off sales.
 * Publishing and changes go through signed routes that carry the caller's account, and browsing
 * goes through open GET routes. Each handler reads the JSON body or the URL query with the helpers
 * at the top and refuses with a code on the first failed check. Otherwise it hands one row to the
 * store, whose Put result decides between 403, 200 for a repeat and 201 for a new listing. Numbers
 * in a query are clamped into range rather than refused.
 */
#include "market_routes.h"

#include "market/market_config.h"
#include "market/market_ids.h"
#include "market/market_limits.h"
#include "model/json_read.h"
#include "rides/cambodia_rules.h"

#include <QUrlQuery>
#include <algorithm>
#include <cmath>

using namespace jread;

namespace {

// Default and largest page sizes for shop and item lists; a query's limit is clamped between 1 and
// the largest.
constexpr int kShopsPerPage = 20;
constexpr int kMostShopsPerPage = 50;
constexpr int kItemsPerPage = 40;
constexpr int kMostItemsPerPage = 100;
constexpr int kMostNear = 100;

QHttpServerResponse refused(const char* code, HttpStatus status = HttpStatus::BadRequest) {
    return errorReply(code, status);
}

QHttpServerResponse notOwner() {
    return refused("not_owner", HttpStatus::Forbidden);
}

QHttpServerResponse idAnswer(const QString& id, bool created) {
    Json answer = Json::object();
    answer["id"] = toStd(id);
    return jsonReply(answer, created ? HttpStatus::Created : HttpStatus::Ok);
}

QHttpServerResponse okAnswer() {
    Json answer = Json::object();
    answer["ok"] = true;
    return jsonReply(answer);
}

// A member that must be a string; its trimmed text, or none.
std::optional<QString> trimmedText(const Json& body, const char* key) {
    // Only a JSON string counts; a number or null gives none, which optionalText turns into empty
    // text.
    const Json* v = member(body, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return toQ(v->get_ref<const std::string&>()).trimmed();
}

QString optionalText(const Json& body, const char* key) {
    return trimmedText(body, key).value_or(QString());
}

bool fits(const QString& text, int most) {
    return text.size() <= most;
}

// Refuses a missing, non-numeric, infinite or NaN value, and any value whose magnitude is above
// the limit: 90 for latitude, 180 for longitude.
std::optional<double> coordinate(const Json& body, const char* key, double limit) {
    const auto n = number(body, key);
    if (!n || !std::isfinite(*n) || std::fabs(*n) > limit)
        return std::nullopt;
    return n;
}

QUrlQuery queryOf(const ServiceCall& call) {
    return call.request.query();
}

QString queryText(const QUrlQuery& query, const char* key) {
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

double queryNumber(const QUrlQuery& query, const char* key, double fallback, double lo, double hi) {
    bool ok = false;
    const double n = queryText(query, key).toDouble(&ok);
    // A bad value falls back and an out-of-range one is clamped. With most 100, limit=500 gives
    // 100, limit=0 gives 1 and limit=abc gives the fallback.
    return ok && std::isfinite(n) ? std::clamp(n, lo, hi) : fallback;
}

int queryLimit(const QUrlQuery& query, int fallback, int most) {
    // The clamped double is truncated, so limit=2.7 asks for 2.
    return int(queryNumber(query, "limit", fallback, 1, most));
}

// The buyer's place: the given position, else the city's centre.
std::pair<double, double> placeOf(const QUrlQuery& query, const City* city) {
    // Each coordinate falls back on its own; with no city, the fixed coordinates written here are
    // used.
    const double lat = queryNumber(query, "lat", city ? city->lat : 11.5564, -90, 90);
    const double lng = queryNumber(query, "lng", city ? city->lng : 104.9282, -180, 180);
    return {lat, lng};
}

// The city a position lies in: the nearest province centre.
QString nearestCity(double lat, double lng) {
    const City* best = nullptr;
    double bestKm = 0;
    for (const City& c : MarketConfig::cambodia().cities) {
        // Compares squared degree differences, with the longitude term weighted by the cosine of
        // the latitude. The square root is skipped because only the order matters, so bestKm holds
        // this measure, not kilometres. With no cities configured, the result is empty text.
        const double d = (c.lat - lat) * (c.lat - lat) +
                         (c.lng - lng) * (c.lng - lng) * std::cos(lat * M_PI / 180);
        if (!best || d < bestKm) {
            best = &c;
            bestKm = d;
        }
    }
    return best ? best->id : QString();
}

const City* cityNamed(const QString& id) {
    const MarketConfig& market = MarketConfig::cambodia();
    // Any id that hasCity rejects gives null, which callers treat as a bad city.
    return market.hasCity(id) ? &market.city(id) : nullptr;
}

// A JPEG, PNG or WebP by its first bytes.
QByteArray imageType(const QByteArray& bytes) {
    // The result becomes the photo reply's content type; bytes that match none of the three are
    // sent as application/octet-stream.
    if (bytes.startsWith("\xFF\xD8"))
        return QByteArrayLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG"))
        return QByteArrayLiteral("image/png");
    // The WebP test also looks at the four bytes at offset 8, not only the first four.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("image/webp");
    return QByteArrayLiteral("application/octet-stream");
}

template <typename R> Json listOf(const std::vector<R>& records) {
    Json list = Json::array();
    for (const R& r : records)
        list.push_back(r.toJson());
    return list;
}

} // namespace

MarketRoutes::MarketRoutes(MarketStore& store)
    : store_(store) {}

// The GET routes are open. The postSigned handlers use call.accountId as the actor. The photo
// upload takes raw bytes rather than JSON and is registered with kMostPhotoBytes as its byte
// limit.
void MarketRoutes::install(ServiceRouter& router) {
    router.postSigned("/v1/market/shops", [this](const ServiceCall& c) { return _publishShop(c); });
    router.get("/v1/market/shops", [this](const ServiceCall& c) { return _browse(c); });
    router.get("/v1/market/shop", [this](const ServiceCall& c) { return _shop(c); });
    router.get("/v1/market/items", [this](const ServiceCall& c) { return _items(c); });
    router.get("/v1/market/item", [this](const ServiceCall& c) { return _item(c); });
    router.postSigned("/v1/market/items", [this](const ServiceCall& c) { return _addItems(c); });
    router.postSigned("/v1/market/items/takedown",
                      [this](const ServiceCall& c) { return _takeDownItem(c); });
    router.postSignedBytes(kPhotoPath, kMostPhotoBytes,
                           [this](const ServiceCall& c) { return _uploadPhoto(c); });
    router.get("/v1/market/photo", [this](const ServiceCall& c) { return _photo(c); });
    router.postSigned("/v1/market/vehicles",
                      [this](const ServiceCall& c) { return _publishVehicle(c); });
    router.get("/v1/market/vehicles", [this](const ServiceCall& c) { return _vehicles(c); });
    router.postSigned("/v1/market/sales", [this](const ServiceCall& c) { return _publishSale(c); });
    router.postSigned("/v1/market/sales/remove",
                      [this](const ServiceCall& c) { return _removeSale(c); });
    router.get("/v1/market/sales", [this](const ServiceCall& c) { return _sales(c); });
}

// Shops ------------------------------------------------------------------------

QHttpServerResponse MarketRoutes::_publishShop(const ServiceCall& call) {
    const Json& b = call.body;
    const QString id = optionalText(b, "id");
    // The id is checked first, so a malformed id is bad_request even when other fields are also
    // wrong.
    if (!MarketIds::valid(id, MarketIds::shop))
        return refused("bad_request");
    MarketStore::ShopRow row;
    MarketShop& s = row.shop;
    s.id = id;
    s.ownerId = call.accountId;
    s.kind = optionalText(b, "kind");
    s.name = optionalText(b, "name");
    s.cityId = optionalText(b, "cityId");
    s.note = optionalText(b, "note");
    // Missing hours default to 8 and 21; any other value is clamped into 0..24, so 30 becomes 24
    // and -1 becomes 0.
    s.openHour = std::clamp<std::int64_t>(wholeOr(b, "openHour", 8), 0, 24);
    s.closeHour = std::clamp<std::int64_t>(wholeOr(b, "closeHour", 21), 0, 24);
    s.sellerName = optionalText(b, "sellerName");
    s.sellerPhone = optionalText(b, "sellerPhone");
    row.sellerIdNumber = optionalText(b, "sellerId");
    const auto lat = coordinate(b, "latitude", 90);
    const auto lng = coordinate(b, "longitude", 180);
    if (s.kind.isEmpty() || s.name.isEmpty() || !fits(s.kind, kMostNameUnits) ||
        !fits(s.name, kMostNameUnits) || !fits(s.note, kMostNoteUnits) || !cityNamed(s.cityId) ||
        !lat || !lng)
        return refused("business_invalid");
    // The seller fields are optional but must fit. A true result from checkSeller refuses the shop
    // with seller_kyc, after the business fields have passed.
    if (!fits(s.sellerName, kMostNameUnits) || !fits(s.sellerPhone, kMostNameUnits) ||
        !fits(row.sellerIdNumber, kMostNameUnits) ||
        CambodiaRules::checkSeller(row.sellerIdNumber, s.sellerName, s.sellerPhone))
        return refused("seller_kyc");
    s.latitude = *lat;
    s.longitude = *lng;
    // notOwner answers 403, repeated answers 200 with the same id, and created answers 201.
    switch (store_.putShop(row)) {
    case MarketStore::Put::notOwner:
        return notOwner();
    case MarketStore::Put::repeated:
        return idAnswer(id, false);
    case MarketStore::Put::created:
        break;
    }
    return idAnswer(id, true);
}

QHttpServerResponse MarketRoutes::_browse(const ServiceCall& call) {
    const QUrlQuery query = queryOf(call);
    const City* city = cityNamed(queryText(query, "city"));
    if (!city)
        return refused("bad_request");
    // The search text is trimmed, lowercased and cut to kMostNameUnits before the store sees it.
    const QString q = queryText(query, "q").trimmed().toLower().left(kMostNameUnits);
    const auto [lat, lng] = placeOf(query, city);
    const MarketStore::ShopPage page =
        store_.browse(city->id, q, lat, lng, queryText(query, "after"),
                      queryLimit(query, kShopsPerPage, kMostShopsPerPage));
    Json answer = Json::object();
    answer["shops"] = listOf(page.shops);
    // next is sent only when the store has another page; the client passes it back as after.
    if (!page.next.isEmpty())
        answer["next"] = toStd(page.next);
    return jsonReply(answer);
}

QHttpServerResponse MarketRoutes::_shop(const ServiceCall& call) {
    const auto row = store_.shop(queryText(queryOf(call), "id"));
    if (!row)
        return refused("not_found", HttpStatus::NotFound);
    // A taken-down shop answers 410, so apps can tell it apart from an unknown id, which answers
    // 404.
    if (row->takenDown)
        return refused("shop_gone", HttpStatus::Gone);
    return jsonReply(row->shop.toJson());
}

// Items ------------------------------------------------------------------------

QHttpServerResponse MarketRoutes::_items(const ServiceCall& call) {
    const QUrlQuery query = queryOf(call);
    const QString shopId = queryText(query, "shop");
    const auto row = store_.shop(shopId);
    if (!row)
        return refused("not_found", HttpStatus::NotFound);
    if (row->takenDown)
        return refused("shop_gone", HttpStatus::Gone);
    // Items are listed only for a shop that exists and is not taken down.
    const MarketStore::ItemPage page = store_.items(
        shopId, queryText(query, "after"), queryLimit(query, kItemsPerPage, kMostItemsPerPage));
    Json answer = Json::object();
    answer["items"] = listOf(page.items);
    if (!page.next.isEmpty())
        answer["next"] = toStd(page.next);
    return jsonReply(answer);
}

QHttpServerResponse MarketRoutes::_item(const ServiceCall& call) {
    const auto item = store_.item(queryText(queryOf(call), "id"));
    // A removed item reads as not found, while an item whose shop is taken down reads as gone.
    if (!item || item->removed)
        return refused("not_found", HttpStatus::NotFound);
    const auto shop = store_.shop(item->item.shopId);
    if (!shop || shop->takenDown)
        return refused("shop_gone", HttpStatus::Gone);
    return jsonReply(item->item.toJson());
}

QHttpServerResponse MarketRoutes::_addItems(const ServiceCall& call) {
    const QString shopId = optionalText(call.body, "shopId");
    const Json* list = member(call.body, "items");
    // A batch holds 1 to kMostItemsPerRequest entries; the shop's existence, ownership and state
    // are checked before any entry.
    if (!list || !list->is_array() || list->empty() || list->size() > kMostItemsPerRequest)
        return refused("item_invalid");
    const auto row = store_.shop(shopId);
    if (!row)
        return refused("not_found", HttpStatus::NotFound);
    if (row->shop.ownerId != call.accountId)
        return notOwner();
    if (row->takenDown)
        return refused("shop_gone", HttpStatus::Gone);
    // Every item is checked before any is added, as a pasted sheet is.
    std::vector<MarketItem> items;
    // Each entry is checked in a set order, and the first failure refuses the whole batch. An
    // entry with a bad id is bad_request even if its price is also wrong. The photo must have been
    // uploaded before an item names it.
    for (const Json& entry : *list) {
        MarketItem item;
        item.id = optionalText(entry, "id");
        item.shopId = shopId;
        item.description = optionalText(entry, "description");
        item.photoId = optionalText(entry, "photoId");
        const auto cents = integer(member(entry, "cents"));
        if (!MarketIds::valid(item.id, MarketIds::item))
            return refused("bad_request");
        // Cents run from 1 to kMostListingCents; zero or a missing price is item_invalid.
        if (item.description.isEmpty() || !fits(item.description, kMostDescriptionUnits) ||
            !cents || *cents < 1 || *cents > kMostListingCents)
            return refused("item_invalid");
        if (CambodiaRules::checkItemText(item.description))
            return refused("item_khmer");
        if (!MarketIds::photo(item.photoId) || !store_.hasPhoto(item.photoId))
            return refused("photo_missing");
        item.cents = *cents;
        items.push_back(std::move(item));
    }
    // A second pass, still before any write, refuses the batch when an item id already belongs to
    // another shop.
    for (const MarketItem& item : items) {
        const auto known = store_.item(item.id);
        if (known && known->item.shopId != shopId)
            return notOwner();
    }
    Json ids = Json::array();
    // A notOwner from putItem still stops the loop, after the entries before it were put. The
    // answer lists the ids in request order.
    for (const MarketItem& item : items) {
        if (store_.putItem(item) == MarketStore::Put::notOwner)
            return notOwner();
        ids.push_back(toStd(item.id));
    }
    Json answer = Json::object();
    answer["ids"] = std::move(ids);
    return jsonReply(answer);
}

QHttpServerResponse MarketRoutes::_takeDownItem(const ServiceCall& call) {
    // A removed item is still found here, so taking it down again answers ok.
    const auto item = store_.item(optionalText(call.body, "id"));
    if (!item)
        return refused("not_found", HttpStatus::NotFound);
    const auto shop = store_.shop(item->item.shopId);
    // The caller must own the item's shop; a shop that no longer exists is answered the same way.
    if (!shop || shop->shop.ownerId != call.accountId)
        return notOwner();
    store_.removeItem(item->item.id);
    return okAnswer();
}

// Photos -----------------------------------------------------------------------

QHttpServerResponse MarketRoutes::_uploadPhoto(const ServiceCall& call) {
    const QByteArray bytes = call.request.body();
    // A photo_too_large code maps to 413, and every other code maps to 400.
    const PhotoCheck check = checkPhoto(bytes);
    if (!check.photo)
        return errorReply(check.error.toLatin1().constData(),
                          check.error == QLatin1String("photo_too_large")
                              ? HttpStatus::PayloadTooLarge
                              : HttpStatus::BadRequest);
    // The answer gives the id that items later name as photoId, with the decoded dimensions.
    store_.putPhoto(call.accountId, *check.photo, bytes);
    Json answer = Json::object();
    answer["id"] = toStd(check.photo->id);
    answer["width"] = check.photo->width;
    answer["height"] = check.photo->height;
    return jsonReply(answer);
}

QHttpServerResponse MarketRoutes::_photo(const ServiceCall& call) {
    const QUrlQuery query = queryOf(call);
    const QString id = queryText(query, "id");
    // The preview is sent unless size is exactly "full".
    const bool preview = queryText(query, "size") != QLatin1String("full");
    // An id that fails MarketIds::photo is answered 404 without asking the store.
    const auto bytes = MarketIds::photo(id) ? store_.photo(id, preview) : std::nullopt;
    if (!bytes)
        return refused("not_found", HttpStatus::NotFound);
    // The content type is sniffed from the stored bytes each time.
    return QHttpServerResponse(imageType(*bytes), *bytes);
}

// Vehicles and sales -------------------------------------------------------------

QHttpServerResponse MarketRoutes::_publishVehicle(const ServiceCall& call) {
    const Json& b = call.body;
    MarketVehicle v;
    v.id = optionalText(b, "id");
    if (!MarketIds::valid(v.id, MarketIds::vehicle))
        return refused("bad_request");
    v.ownerId = call.accountId;
    v.kind = optionalText(b, "kind");
    // Only a JSON true marks the vehicle as offered with a driver.
    v.withDriver = exactlyTrue(b, "withDriver");
    v.note = optionalText(b, "note");
    const auto lat = coordinate(b, "latitude", 90);
    const auto lng = coordinate(b, "longitude", 180);
    if (v.kind.isEmpty() || !fits(v.kind, kMostNameUnits) || !fits(v.note, kMostNoteUnits) ||
        !lat || !lng)
        return refused("vehicle_invalid");
    // The owner flag must be exactly true. It is checked after the fields, so a malformed vehicle
    // answers vehicle_invalid first.
    if (!exactlyTrue(b, "owner"))
        return refused("owner_required");
    v.latitude = *lat;
    v.longitude = *lng;
    // The city comes from the position through nearestCity, not from the body.
    v.cityId = nearestCity(*lat, *lng);
    switch (store_.putVehicle(v)) {
    case MarketStore::Put::notOwner:
        return notOwner();
    case MarketStore::Put::repeated:
        return idAnswer(v.id, false);
    case MarketStore::Put::created:
        break;
    }
    return idAnswer(v.id, true);
}

QHttpServerResponse MarketRoutes::_vehicles(const ServiceCall& call) {
    const QUrlQuery query = queryOf(call);
    const auto [lat, lng] = placeOf(query, nullptr);
    Json answer = Json::object();
    // The radius defaults to 10 and is clamped to 1..101; the limit defaults to its maximum,
    // kMostNear.
    answer["vehicles"] = listOf(store_.vehiclesNear(lat, lng, queryNumber(query, "km", 10, 1, 101),
                                                    queryLimit(query, kMostNear, kMostNear)));
    return jsonReply(answer);
}

QHttpServerResponse MarketRoutes::_publishSale(const ServiceCall& call) {
    const Json& b = call.body;
    MarketStore::SaleRow row;
    MarketSale& s = row.sale;
    s.id = optionalText(b, "id");
    if (!MarketIds::valid(s.id, MarketIds::sale))
        return refused("bad_request");
    s.ownerId = call.accountId;
    // saleKind gives the kind to store, or none, which refuses with sale_kind before the other
    // fields are read.
    const auto kind = CambodiaRules::saleKind(optionalText(b, "kind"));
    if (!kind)
        return refused("sale_kind");
    s.kind = *kind;
    s.title = optionalText(b, "title");
    s.note = optionalText(b, "note");
    const auto cents = integer(member(b, "cents"));
    const auto lat = coordinate(b, "latitude", 90);
    const auto lng = coordinate(b, "longitude", 180);
    // Price bounds are the same as for items: 1 to kMostListingCents.
    if (s.title.isEmpty() || !fits(s.title, kMostNameUnits) || !fits(s.note, kMostNoteUnits) ||
        !cents || *cents < 1 || *cents > kMostListingCents || !lat || !lng)
        return refused("sale_invalid");
    if (!exactlyTrue(b, "owner"))
        return refused("owner_required");
    s.sellerName = optionalText(b, "sellerName");
    s.sellerPhone = optionalText(b, "sellerPhone");
    row.sellerIdNumber = optionalText(b, "sellerId");
    if (!fits(s.sellerName, kMostNameUnits) || !fits(s.sellerPhone, kMostNameUnits) ||
        !fits(row.sellerIdNumber, kMostNameUnits) ||
        CambodiaRules::checkSeller(row.sellerIdNumber, s.sellerName, s.sellerPhone))
        return refused("seller_kyc");
    // The text rule is applied to the note only, not to the title.
    if (CambodiaRules::checkItemText(s.note))
        return refused("item_khmer");
    s.cents = *cents;
    s.latitude = *lat;
    s.longitude = *lng;
    // As with vehicles, the city is derived from the position.
    s.cityId = nearestCity(*lat, *lng);
    switch (store_.putSale(row)) {
    case MarketStore::Put::notOwner:
        return notOwner();
    case MarketStore::Put::repeated:
        return idAnswer(s.id, false);
    case MarketStore::Put::created:
        break;
    }
    return idAnswer(s.id, true);
}

QHttpServerResponse MarketRoutes::_removeSale(const ServiceCall& call) {
    // A removed sale is still found, so removing it again answers ok.
    const auto sale = store_.sale(optionalText(call.body, "id"));
    if (!sale)
        return refused("not_found", HttpStatus::NotFound);
    if (sale->sale.ownerId != call.accountId)
        return notOwner();
    store_.removeSale(sale->sale.id);
    return okAnswer();
}

QHttpServerResponse MarketRoutes::_sales(const ServiceCall& call) {
    const QUrlQuery query = queryOf(call);
    const auto [lat, lng] = placeOf(query, nullptr);
    Json answer = Json::object();
    // The kind filter goes to the store as given; radius and limit work as they do for vehicles.
    answer["sales"] =
        listOf(store_.salesNear(lat, lng, queryNumber(query, "km", 10, 1, 101),
                                queryText(query, "kind"), queryLimit(query, kMostNear, kMostNear)));
    return jsonReply(answer);
}
