/*
 * Keeps the shared market in SQL tables reached through ServiceDb: shops, their items and photos,
 * vehicles, sales, and orders between buyers and sellers. Each publish runs in a transaction that
 * first looks up the chosen id and, if that id exists, returns repeated or notOwner without
 * writing; otherwise it inserts the row with a seq taken from the shared "listings" counter and
 * the current UTC time. Reads map result columns through the column lists and readers in the
 * anonymous namespace, so each list and its reader must stay in the same order. Shop and item
 * pages come with cursor strings; nearby vehicles and sales are found with a rough bounding box in
 * SQL and then filtered by true distance in C++. Orders are placed once per buyer ledger line, and
 * each status change takes a new seq from the "orders" counter, so ordersChanged can stream every
 * change in order.
 */
#include "market_store.h"

#include "model/iso_time.h"
#include "rides/geo.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <sodium.h>

namespace {

// A whole-country radius: every listing, whatever its distance.
constexpr double kWholeCountryKm = 101;

// readShop reads these columns by position, so adding or reordering a name here means changing its
// indexes too.
const char* const kShopColumns =
    "id, owner_id, kind, name, city_id, note, open_hour, close_hour, seller_name, seller_phone, "
    "lat, lng, seller_id_number, taken_down";

MarketStore::ShopRow readShop(const SqliteStatement& st) {
    MarketStore::ShopRow row;
    MarketShop& s = row.shop;
    s.id = st.text(0);
    s.ownerId = st.text(1);
    s.kind = st.text(2);
    s.name = st.text(3);
    s.cityId = st.text(4);
    s.note = st.text(5);
    s.openHour = st.integer(6);
    s.closeHour = st.integer(7);
    s.sellerName = st.text(8);
    s.sellerPhone = st.text(9);
    s.latitude = st.real(10);
    s.longitude = st.real(11);
    row.sellerIdNumber = st.text(12);
    row.takenDown = st.integer(13) != 0;
    return row;
}

const char* const kVehicleColumns = "id, owner_id, kind, with_driver, note, city_id, lat, lng";

// The brace order must match both kVehicleColumns and MarketVehicle's field order; with_driver is
// stored as 0/1.
MarketVehicle readVehicle(const SqliteStatement& st) {
    return MarketVehicle{st.text(0), st.text(1), st.text(2), st.integer(3) != 0,
                         st.text(4), st.text(5), st.real(6), st.real(7)};
}

// Read by position in readSale; removed and seller_id_number stay outside MarketSale, in SaleRow.
const char* const kSaleColumns = "id, owner_id, kind, title, note, cents, seller_name, "
                                 "seller_phone, city_id, lat, lng, seller_id_number, removed";

MarketStore::SaleRow readSale(const SqliteStatement& st) {
    MarketStore::SaleRow row;
    MarketSale& s = row.sale;
    s.id = st.text(0);
    s.ownerId = st.text(1);
    s.kind = st.text(2);
    s.title = st.text(3);
    s.note = st.text(4);
    s.cents = st.integer(5);
    s.sellerName = st.text(6);
    s.sellerPhone = st.text(7);
    s.cityId = st.text(8);
    s.latitude = st.real(9);
    s.longitude = st.real(10);
    row.sellerIdNumber = st.text(11);
    row.removed = st.integer(12) != 0;
    return row;
}

// Read by position in readOrder; lines holds the JSON array text written by linesText.
const char* const kOrderColumns =
    "id, line_id, buyer_id, buyer_name, seller_id, listing_kind, listing_id, title, lines, "
    "cents, rail, note, status, seq, created_at, updated_at";

MarketOrder readOrder(const SqliteStatement& st) {
    MarketOrder o;
    o.id = st.text(0);
    o.lineId = st.text(1);
    o.buyerId = st.text(2);
    o.buyerName = st.text(3);
    o.sellerId = st.text(4);
    o.listingKind = st.text(5);
    o.listingId = st.text(6);
    o.title = st.text(7);
    // Text that is not valid JSON, or is not an array, leaves the order with no lines; entries
    // that OrderLine::fromJson rejects are skipped and the rest are kept.
    if (const auto lines = parseJson(st.text(8)); lines && lines->is_array())
        for (const Json& l : *lines)
            if (auto line = OrderLine::fromJson(l))
                o.lines.push_back(std::move(*line));
    o.cents = st.integer(9);
    o.rail = st.text(10);
    o.note = st.text(11);
    o.status = st.text(12);
    o.seq = st.integer(13);
    o.createdAt = st.text(14);
    o.updatedAt = st.text(15);
    return o;
}

// Stores the lines as one JSON array text column, which readOrder parses back.
QString linesText(const std::vector<OrderLine>& lines) {
    Json list = Json::array();
    for (const OrderLine& l : lines)
        list.push_back(l.toJson());
    return toQ(dumpJson(list));
}

// A LIKE pattern that finds `text` anywhere: its own "%", "_" and "\" match
// only themselves.
QString containsPattern(const QString& text) {
    // For example, "50%_off" becomes "%50\%\_off%", to be used with ESCAPE '\' in the SQL.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Rows whose rounded position lies in the box around (lat, lng) that holds
// every point within km.
struct Box {
    // Bounds in degrees; the queries test them inclusively with BETWEEN.
    double south, north, west, east;
};

// The 0.01-degree padding covers positions that roundPosition moved by up to 0.005 degrees.
// Example: km = 5 at lat 0 gives dLat = 5/110 + 0.01 ≈ 0.0555 and dLng = 5/111.32 + 0.01 ≈ 0.0549.
Box boxAround(double lat, double lng, double km) {
    if (km >= kWholeCountryKm)
        return Box{-90, 90, -180, 180};
    const double dLat = km / 110.0 + 0.01;
    // The floor keeps dLng finite at or near the poles, where cos(lat) reaches 0.
    const double cosLat = std::max(0.01, std::cos(lat * M_PI / 180));
    const double dLng = km / (111.32 * cosLat) + 0.01;
    return Box{lat - dLat, lat + dLat, lng - dLng, lng + dLng};
}

// With the whole-country radius the distance is never computed, so every row the box let through
// is kept.
bool within(double km, double lat, double lng, double atLat, double atLng) {
    return km >= kWholeCountryKm || kmBetween(lat, lng, atLat, atLng) <= km;
}

} // namespace

MarketStore::MarketStore(ServiceDb& db)
    : db_(db) {}

// Rounds half away from zero at two decimals: 12.3456 → llround(1234.56) = 1235 → 12.35, and
// -0.005 → -0.01.
double MarketStore::roundPosition(double degrees) {
    return double(std::llround(degrees * 100)) / 100;
}

// The increment comes first, so the value read back is the new one. Callers already hold a
// transaction, so the increment and the insert that uses it commit or are dropped together.
std::int64_t MarketStore::_next(const char* counter) {
    db_.sql()
        .prepare("UPDATE market_counters SET value = value + 1 WHERE name = ?1")
        .bindText(1, QString::fromLatin1(counter))
        .run();
    SqliteStatement st = db_.sql().prepare("SELECT value FROM market_counters WHERE name = ?1");
    st.bindText(1, QString::fromLatin1(counter));
    // Reached when no counter row has this name; the UPDATE above then changed nothing.
    if (!st.step())
        throw SqliteError("no market counter");
    return st.integer(0);
}

// Shops ------------------------------------------------------------------------

MarketStore::Put MarketStore::putShop(const ShopRow& row) {
    const MarketShop& s = row.shop;
    SqliteTransaction transaction(db_.sql());
    // An id that already exists is never overwritten: the same owner gets repeated and any other
    // owner gets notOwner, and nothing is written either way.
    if (const auto known = shop(s.id))
        return known->shop.ownerId == s.ownerId ? Put::repeated : Put::notOwner;
    // Lower-cased "name kind", matched by browse's LIKE; this is why browse's query must be lower
    // case.
    const QString search = (s.name + QLatin1Char(' ') + s.kind).toLower();
    // Positions are rounded before storage, and the seq comes from the same "listings" counter as
    // items, vehicles and sales.
    db_.sql()
        .prepare("INSERT INTO market_shops (id, owner_id, kind, name, city_id, note, open_hour, "
                 "close_hour, seller_name, seller_phone, seller_id_number, lat, lng, search, seq, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                 "?14, ?15, ?16)")
        .bindText(1, s.id)
        .bindText(2, s.ownerId)
        .bindText(3, s.kind)
        .bindText(4, s.name)
        .bindText(5, s.cityId)
        .bindText(6, s.note)
        .bindInt(7, s.openHour)
        .bindInt(8, s.closeHour)
        .bindText(9, s.sellerName)
        .bindText(10, s.sellerPhone)
        .bindText(11, row.sellerIdNumber)
        .bindReal(12, roundPosition(s.latitude))
        .bindReal(13, roundPosition(s.longitude))
        .bindText(14, search)
        .bindInt(15, _next("listings"))
        .bindText(16, isoUtc(utcNow()))
        .run();
    transaction.commit();
    return Put::created;
}

std::optional<MarketStore::ShopRow> MarketStore::shop(const QString& id) {
    const std::string sql =
        std::string("SELECT ") + kShopColumns + " FROM market_shops WHERE id = ?1";
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindText(1, id);
    if (!st.step())
        return std::nullopt;
    ShopRow row = readShop(st);
    // Counts live items only. A taken-down shop is still returned, with takenDown set, so callers
    // must check that flag.
    SqliteStatement count =
        db_.sql().prepare("SELECT COUNT(*) FROM market_items WHERE shop_id = ?1 AND removed = 0");
    count.bindText(1, id);
    row.shop.itemCount = count.step() ? count.integer(0) : 0;
    return row;
}

bool MarketStore::setTakenDown(const QString& id, bool down) {
    db_.sql()
        .prepare("UPDATE market_shops SET taken_down = ?2 WHERE id = ?1")
        .bindText(1, id)
        .bindInt(2, down ? 1 : 0)
        .run();
    return db_.sql().changes() > 0;
}

MarketStore::ShopPage MarketStore::browse(const QString& cityId, const QString& query, double lat,
                                          double lng, const QString& after, int limit) {
    // Squared distances on a plane scaled at the buyer's latitude order the
    // shops as their true distances do at a city's scale, in plain arithmetic
    // that every SQL engine shares.
    const double lngScale = std::cos(lat * M_PI / 180);
    // -1 marks "no cursor": every squared distance d is at least 0, so p.d > -1 matches every row
    // and the first page is returned.
    double afterDistance = -1;
    std::int64_t afterSeq = 0;
    // The cursor is "distance:seq". A cursor that is malformed, negative or not finite is ignored,
    // and the first page is returned.
    if (const QStringList parts = after.split(QLatin1Char(':')); parts.size() == 2) {
        bool distanceOk = false;
        bool seqOk = false;
        const double d = parts[0].toDouble(&distanceOk);
        const qint64 seq = parts[1].toLongLong(&seqOk);
        if (distanceOk && seqOk && std::isfinite(d) && d >= 0) {
            afterDistance = d;
            afterSeq = seq;
        }
    }
    // When not searching, ?5 = 0 makes the search test true for every row; the pattern is bound
    // anyway.
    const bool searching = !query.isEmpty();
    // The cursor test keeps rows farther than the last one, or equally far and older (smaller
    // seq), which continues the ORDER BY p.d, p.seq DESC exactly. For example, cursor "0.0004:17"
    // resumes at d > 0.0004, or d = 0.0004 with seq < 17. photo_id comes from the newest live
    // item, or '' when the shop has none.
    const char* const sql =
        "SELECT p.id, p.owner_id, p.kind, p.name, p.city_id, p.note, p.open_hour, p.close_hour, "
        "p.seller_name, p.seller_phone, p.lat, p.lng, p.d, p.seq, "
        "(SELECT COUNT(*) FROM market_items i WHERE i.shop_id = p.id AND i.removed = 0), "
        "COALESCE((SELECT i.photo_id FROM market_items i WHERE i.shop_id = p.id AND "
        "i.removed = 0 ORDER BY i.seq DESC LIMIT 1), '') "
        "FROM (SELECT s.*, (s.lat - ?2) * (s.lat - ?2) + (s.lng - ?3) * (s.lng - ?3) * ?4 * ?4 "
        "AS d FROM market_shops s WHERE s.city_id = ?1 AND s.taken_down = 0 AND (?5 = 0 OR "
        "s.search LIKE ?6 ESCAPE '\\' OR EXISTS (SELECT 1 FROM market_items i WHERE "
        "i.shop_id = s.id AND i.removed = 0 AND i.search LIKE ?6 ESCAPE '\\'))) AS p "
        "WHERE p.d > ?7 OR (p.d = ?7 AND p.seq < ?8) ORDER BY p.d, p.seq DESC LIMIT ?9";
    SqliteStatement st = db_.sql().prepare(sql);
    // One row beyond the limit is asked for, only to tell whether another page exists.
    st.bindText(1, cityId)
        .bindReal(2, lat)
        .bindReal(3, lng)
        .bindReal(4, lngScale)
        .bindInt(5, searching ? 1 : 0)
        .bindText(6, containsPattern(query))
        .bindReal(7, afterDistance)
        .bindInt(8, afterDistance < 0 ? 0 : afterSeq)
        .bindInt(9, limit + 1);
    ShopPage page;
    double lastDistance = 0;
    std::int64_t lastSeq = 0;
    while (st.step()) {
        // Reaching this point means an extra row exists. The cursor then points at the last row
        // kept, not at the extra row. If exactly `limit` rows match, next stays empty.
        if (int(page.shops.size()) == limit) {
            // Seventeen significant digits let the double be read back exactly, so the p.d = ?7
            // test on the next page still matches the boundary shop.
            page.next = QString::number(lastDistance, 'g', 17) + QLatin1Char(':') +
                        QString::number(lastSeq);
            break;
        }
        MarketShop s;
        s.id = st.text(0);
        s.ownerId = st.text(1);
        s.kind = st.text(2);
        s.name = st.text(3);
        s.cityId = st.text(4);
        s.note = st.text(5);
        s.openHour = st.integer(6);
        s.closeHour = st.integer(7);
        s.sellerName = st.text(8);
        s.sellerPhone = st.text(9);
        s.latitude = st.real(10);
        s.longitude = st.real(11);
        lastDistance = st.real(12);
        lastSeq = st.integer(13);
        s.itemCount = st.integer(14);
        s.photoId = st.text(15);
        page.shops.push_back(std::move(s));
    }
    return page;
}

// Photos -----------------------------------------------------------------------

bool MarketStore::hasPhoto(const QString& id) {
    // Tests only whether the stored photo exists; photo() also requires that a live item of a live
    // shop shows it.
    SqliteStatement st = db_.sql().prepare("SELECT 1 FROM market_photos WHERE id = ?1");
    st.bindText(1, id);
    return st.step();
}

void MarketStore::putPhoto(const QString& ownerId, const CheckedPhoto& photo,
                           const QByteArray& bytes) {
    // A second upload under an existing id changes nothing: the first owner and bytes stay, and
    // the call reports no difference.
    db_.sql()
        .prepare("INSERT INTO market_photos (id, owner_id, width, height, full_bytes, preview, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO NOTHING")
        .bindText(1, photo.id)
        .bindText(2, ownerId)
        .bindInt(3, photo.width)
        .bindInt(4, photo.height)
        .bindBlob(5, bytes)
        .bindBlob(6, photo.preview)
        .bindText(7, isoUtc(utcNow()))
        .run();
}

std::optional<QByteArray> MarketStore::photo(const QString& id, bool preview) {
    // The two queries differ only in the column they return; both hide a photo once every item
    // showing it is removed or its shop is taken down.
    SqliteStatement st = db_.sql().prepare(
        preview ? "SELECT p.preview FROM market_photos p WHERE p.id = ?1 AND EXISTS (SELECT 1 "
                  "FROM market_items i JOIN market_shops s ON s.id = i.shop_id WHERE "
                  "i.photo_id = p.id AND i.removed = 0 AND s.taken_down = 0)"
                : "SELECT p.full_bytes FROM market_photos p WHERE p.id = ?1 AND EXISTS (SELECT "
                  "1 FROM market_items i JOIN market_shops s ON s.id = i.shop_id WHERE "
                  "i.photo_id = p.id AND i.removed = 0 AND s.taken_down = 0)");
    st.bindText(1, id);
    if (!st.step())
        return std::nullopt;
    return st.blob(0);
}

// Items ------------------------------------------------------------------------

MarketStore::Put MarketStore::putItem(const MarketItem& i) {
    SqliteTransaction transaction(db_.sql());
    // Ownership here means the shop: the same id under the same shop is repeated, and under any
    // other shop it is notOwner.
    if (const auto known = item(i.id))
        return known->item.shopId == i.shopId ? Put::repeated : Put::notOwner;
    // The lower-cased description fills search, which browse matches so that a shop can be found
    // through its live items.
    db_.sql()
        .prepare("INSERT INTO market_items (id, shop_id, description, search, cents, photo_id, "
                 "seq, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bindText(1, i.id)
        .bindText(2, i.shopId)
        .bindText(3, i.description)
        .bindText(4, i.description.toLower())
        .bindInt(5, i.cents)
        .bindText(6, i.photoId)
        .bindInt(7, _next("listings"))
        .bindText(8, isoUtc(utcNow()))
        .run();
    transaction.commit();
    return Put::created;
}

std::optional<MarketStore::ItemRow> MarketStore::item(const QString& id) {
    // Removed items are returned too, with their flag, so callers can tell a removed item from an
    // unknown one.
    SqliteStatement st = db_.sql().prepare("SELECT id, shop_id, description, cents, photo_id, "
                                           "removed FROM market_items WHERE id = ?1");
    st.bindText(1, id);
    if (!st.step())
        return std::nullopt;
    return ItemRow{MarketItem{st.text(0), st.text(1), st.text(2), st.integer(3), st.text(4)},
                   st.integer(5) != 0};
}

bool MarketStore::removeItem(const QString& id) {
    // The removed = 0 test makes a second removal, or a removal of an unknown id, report false.
    db_.sql()
        .prepare("UPDATE market_items SET removed = 1 WHERE id = ?1 AND removed = 0")
        .bindText(1, id)
        .run();
    return db_.sql().changes() > 0;
}

MarketStore::ItemPage MarketStore::items(const QString& shopId, const QString& after, int limit) {
    bool ok = false;
    // The cursor is the last seq seen. An empty or non-numeric cursor becomes 0, so the page
    // starts from the oldest listing.
    const qint64 afterSeq = after.toLongLong(&ok);
    SqliteStatement st =
        db_.sql().prepare("SELECT id, shop_id, description, cents, photo_id, seq FROM market_items "
                          "WHERE shop_id = ?1 AND removed = 0 AND seq > ?2 ORDER BY seq LIMIT ?3");
    st.bindText(1, shopId).bindInt(2, ok ? afterSeq : 0).bindInt(3, limit + 1);
    ItemPage page;
    std::int64_t lastSeq = 0;
    while (st.step()) {
        // The extra row only signals that more rows exist. next is the seq of the last item kept,
        // and the next page resumes just after it.
        if (int(page.items.size()) == limit) {
            page.next = QString::number(lastSeq);
            break;
        }
        page.items.push_back(
            MarketItem{st.text(0), st.text(1), st.text(2), st.integer(3), st.text(4)});
        lastSeq = st.integer(5);
    }
    return page;
}

// Vehicles and sales -------------------------------------------------------------

MarketStore::Put MarketStore::putVehicle(const MarketVehicle& v) {
    SqliteTransaction transaction(db_.sql());
    if (const auto known = vehicle(v.id))
        return known->ownerId == v.ownerId ? Put::repeated : Put::notOwner;
    db_.sql()
        .prepare("INSERT INTO market_vehicles (id, owner_id, kind, with_driver, note, city_id, "
                 "lat, lng, seq, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindText(1, v.id)
        .bindText(2, v.ownerId)
        .bindText(3, v.kind)
        .bindInt(4, v.withDriver ? 1 : 0)
        .bindText(5, v.note)
        .bindText(6, v.cityId)
        .bindReal(7, roundPosition(v.latitude))
        .bindReal(8, roundPosition(v.longitude))
        .bindInt(9, _next("listings"))
        .bindText(10, isoUtc(utcNow()))
        .run();
    transaction.commit();
    return Put::created;
}

std::optional<MarketVehicle> MarketStore::vehicle(const QString& id) {
    const std::string sql =
        std::string("SELECT ") + kVehicleColumns + " FROM market_vehicles WHERE id = ?1";
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindText(1, id);
    if (!st.step())
        return std::nullopt;
    return readVehicle(st);
}

std::vector<MarketVehicle> MarketStore::vehiclesNear(double lat, double lng, double km, int limit) {
    // The box is only a rough SQL filter; within() below drops the corners that lie outside the
    // radius.
    const Box box = boxAround(lat, lng, km);
    const std::string sql = std::string("SELECT ") + kVehicleColumns +
                            " FROM market_vehicles WHERE lat BETWEEN ?1 AND ?2 AND lng BETWEEN "
                            "?3 AND ?4 ORDER BY seq DESC";
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindReal(1, box.south).bindReal(2, box.north).bindReal(3, box.west).bindReal(4, box.east);
    std::vector<std::pair<double, MarketVehicle>> found;
    while (st.step()) {
        MarketVehicle v = readVehicle(st);
        // Distances are measured from the stored, rounded positions.
        if (within(km, v.latitude, v.longitude, lat, lng))
            found.emplace_back(kmBetween(lat, lng, v.latitude, v.longitude), std::move(v));
    }
    // The rows arrive newest first. The stable sort keeps that order among equal distances, and
    // the limit is applied only after every row in the box has been read and sorted.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MarketVehicle> out;
    for (auto& [distance, v] : found) {
        if (int(out.size()) == limit)
            break;
        out.push_back(std::move(v));
    }
    return out;
}

MarketStore::Put MarketStore::putSale(const SaleRow& row) {
    const MarketSale& s = row.sale;
    SqliteTransaction transaction(db_.sql());
    // As with shops, an existing id is never overwritten; only the owner decides whether the
    // result is repeated or notOwner.
    if (const auto known = sale(s.id))
        return known->sale.ownerId == s.ownerId ? Put::repeated : Put::notOwner;
    db_.sql()
        .prepare("INSERT INTO market_sales (id, owner_id, kind, title, note, cents, seller_name, "
                 "seller_phone, seller_id_number, city_id, lat, lng, seq, created_at) VALUES "
                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
        .bindText(1, s.id)
        .bindText(2, s.ownerId)
        .bindText(3, s.kind)
        .bindText(4, s.title)
        .bindText(5, s.note)
        .bindInt(6, s.cents)
        .bindText(7, s.sellerName)
        .bindText(8, s.sellerPhone)
        .bindText(9, row.sellerIdNumber)
        .bindText(10, s.cityId)
        .bindReal(11, roundPosition(s.latitude))
        .bindReal(12, roundPosition(s.longitude))
        .bindInt(13, _next("listings"))
        .bindText(14, isoUtc(utcNow()))
        .run();
    transaction.commit();
    return Put::created;
}

std::optional<MarketStore::SaleRow> MarketStore::sale(const QString& id) {
    const std::string sql =
        std::string("SELECT ") + kSaleColumns + " FROM market_sales WHERE id = ?1";
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindText(1, id);
    if (!st.step())
        return std::nullopt;
    return readSale(st);
}

bool MarketStore::removeSale(const QString& id) {
    db_.sql()
        .prepare("UPDATE market_sales SET removed = 1 WHERE id = ?1 AND removed = 0")
        .bindText(1, id)
        .run();
    return db_.sql().changes() > 0;
}

std::vector<MarketSale> MarketStore::salesNear(double lat, double lng, double km,
                                               const QString& kind, int limit) {
    const Box box = boxAround(lat, lng, km);
    // An empty kind matches every kind. Removed sales are excluded here, and ties in distance keep
    // the newest-first order after the stable sort.
    const std::string sql = std::string("SELECT ") + kSaleColumns +
                            " FROM market_sales WHERE removed = 0 AND lat BETWEEN ?1 AND ?2 AND "
                            "lng BETWEEN ?3 AND ?4 AND (?5 = '' OR kind = ?5) ORDER BY seq DESC";
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindReal(1, box.south)
        .bindReal(2, box.north)
        .bindReal(3, box.west)
        .bindReal(4, box.east)
        .bindText(5, kind);
    std::vector<std::pair<double, MarketSale>> found;
    while (st.step()) {
        MarketSale s = readSale(st).sale;
        if (within(km, s.latitude, s.longitude, lat, lng))
            found.emplace_back(kmBetween(lat, lng, s.latitude, s.longitude), std::move(s));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MarketSale> out;
    for (auto& [distance, s] : found) {
        if (int(out.size()) == limit)
            break;
        out.push_back(std::move(s));
    }
    return out;
}

// Orders -----------------------------------------------------------------------

std::optional<MarketOrder> MarketStore::_orderWhere(const char* where, const QString& a,
                                                    const QString& b) {
    // The where text is joined into the SQL, while the values are still bound as ?1 and ?2.
    const std::string sql =
        std::string("SELECT ") + kOrderColumns + " FROM market_orders WHERE " + where;
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindText(1, a);
    // Only a null QString leaves ?2 unbound, as order() does; an empty but non-null string is
    // still bound.
    if (!b.isNull())
        st.bindText(2, b);
    if (!st.step())
        return std::nullopt;
    return readOrder(st);
}

std::optional<MarketOrder> MarketStore::order(const QString& id) {
    return _orderWhere("id = ?1", id, QString());
}

std::optional<MarketOrder> MarketStore::orderOfLine(const QString& buyerId, const QString& lineId) {
    return _orderWhere("buyer_id = ?1 AND line_id = ?2", buyerId, lineId);
}

MarketStore::Placed MarketStore::placeOrder(const MarketOrder& o) {
    SqliteTransaction transaction(db_.sql());
    // A buyer's second order under the same ledger line returns the stored order, with its current
    // status, and inserts nothing.
    if (auto known = orderOfLine(o.buyerId, o.lineId))
        return Placed{std::move(*known), true};
    // Twelve random bytes as hex give an id of "mo_" followed by 24 hex characters.
    QByteArray raw(12, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    MarketOrder placed = o;
    placed.id = QStringLiteral("mo_") + QString::fromLatin1(raw.toHex());
    // Whatever status, id, seq or times the caller passed are replaced here.
    placed.status = OrderStatus::fresh;
    placed.seq = _next("orders");
    placed.createdAt = placed.updatedAt = isoUtc(utcNow());
    db_.sql()
        .prepare("INSERT INTO market_orders (id, line_id, buyer_id, buyer_name, seller_id, "
                 "listing_kind, listing_id, title, lines, cents, rail, note, status, seq, "
                 "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                 "?12, ?13, ?14, ?15, ?16)")
        .bindText(1, placed.id)
        .bindText(2, placed.lineId)
        .bindText(3, placed.buyerId)
        .bindText(4, placed.buyerName)
        .bindText(5, placed.sellerId)
        .bindText(6, placed.listingKind)
        .bindText(7, placed.listingId)
        .bindText(8, placed.title)
        .bindText(9, linesText(placed.lines))
        .bindInt(10, placed.cents)
        .bindText(11, placed.rail)
        .bindText(12, placed.note)
        .bindText(13, placed.status)
        .bindInt(14, placed.seq)
        .bindText(15, placed.createdAt)
        .bindText(16, placed.updatedAt)
        .run();
    transaction.commit();
    return Placed{std::move(placed), false};
}

std::vector<MarketOrder> MarketStore::ordersChanged(const QString& accountId, std::int64_t afterSeq,
                                                    int limit) {
    // Matches orders where the account is either buyer or seller. Because setStatus gives an order
    // a new seq, a changed order shows up again after a cursor that had already passed it.
    const std::string sql = std::string("SELECT ") + kOrderColumns +
                            " FROM market_orders WHERE (buyer_id = ?1 OR seller_id = ?1) AND "
                            "seq > ?2 ORDER BY seq LIMIT ?3";
    SqliteStatement st = db_.sql().prepare(sql.c_str());
    st.bindText(1, accountId).bindInt(2, afterSeq).bindInt(3, limit);
    std::vector<MarketOrder> out;
    while (st.step())
        out.push_back(readOrder(st));
    return out;
}

std::optional<MarketOrder> MarketStore::setStatus(const MarketOrder& o, const QString& status) {
    SqliteTransaction transaction(db_.sql());
    MarketOrder changed = o;
    changed.status = status;
    // The new seq is what makes the change visible to ordersChanged for both buyer and seller.
    changed.seq = _next("orders");
    changed.updatedAt = isoUtc(utcNow());
    // Only from the status the caller saw: two changes at once cannot both pass.
    db_.sql()
        .prepare("UPDATE market_orders SET status = ?2, seq = ?3, updated_at = ?4 WHERE id = ?1 "
                 "AND status = ?5")
        .bindText(1, o.id)
        .bindText(2, status)
        .bindInt(3, changed.seq)
        .bindText(4, changed.updatedAt)
        .bindText(5, o.status)
        .run();
    // Returning here skips the commit, so the order row is left as it was.
    if (db_.sql().changes() == 0)
        return std::nullopt;
    transaction.commit();
    return changed;
}
