/*
 * Drives a running market service over HTTP to check shop and item publishing, photo uploads,
 * order pricing and status moves, city search and trust-desk takedowns. Each test starts its own
 * ServiceProcess, signs in Seller accounts, and goes through Seller helpers that attach the
 * seller's token and fill in that seller's shop id. A seller publishes a shop and uploads a photo
 * before adding items, because item() stamps each row with the last uploaded photoId. photoRows
 * opens the service's database file read-only to count stored photos without going through the
 * API.
 */
#include "service/market_fixture.h"

#include "market/market_limits.h"

#include <QImageReader>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A seller account with a published shop and a photo, over plain HTTP.
struct Seller {
    // Held by reference, so a Seller must not outlive the ServiceProcess it was built from.
    const ServiceProcess& service;
    Json account;
    QString token;
    // A fresh id per Seller, so two sellers only share a shop id when a test passes one
    // explicitly.
    QString shopId = MarketIds::fresh(MarketIds::shop);
    QString photoId;

    // The members are initialised in declaration order, so account is filled before token reads
    // its "token" field.
    Seller(const ServiceProcess& s, const QString& name)
        : service(s)
        , account(s.signInWithNewKey(name))
        , token(textAt(account, "token")) {}

    // Each key in changes replaces the default of the same name, so Json{{"name", " "}} publishes
    // a blank name with every other field kept. An empty id means the seller's own shopId.
    HttpReply publishShop(const Json& changes = Json::object(), const QString& id = {}) const {
        Json body{{"id", toStd(id.isEmpty() ? shopId : id)},
                  {"kind", "clothes"},
                  {"name", "Sok's Silk"},
                  {"cityId", "siem_reap"},
                  {"note", ""},
                  {"sellerName", "Sok"},
                  {"sellerPhone", "012 345 678"},
                  {"sellerId", "12-34-56"},
                  {"latitude", 13.36334},
                  {"longitude", 103.85641}};
        // Top-level keys only: a nested value in changes replaces the whole default value rather
        // than merging into it.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            body[it.key()] = it.value();
        return service.post(QStringLiteral("/v1/market/shops"), body, token);
    }
    // photoId moves only on a 200, so a refused upload leaves the previous photo in place for
    // later item() calls.
    HttpReply upload(const QByteArray& bytes) {
        const HttpReply reply = service.postRaw(QStringLiteral("/v1/market/photos"), bytes, token);
        if (reply.status == 200)
            photoId = textAt(reply.json, "id");
        return reply;
    }
    // The whole array goes in one request, which lets a test check that one bad row stops the
    // rest.
    HttpReply addItems(const Json& items, const QString& shop = {}) const {
        return service.post(
            QStringLiteral("/v1/market/items"),
            Json{{"shopId", toStd(shop.isEmpty() ? shopId : shop)}, {"items", items}}, token);
    }
    Json item(const QString& id, const char* description, std::int64_t cents) const {
        return Json{{"id", toStd(id)},
                    {"description", description},
                    {"cents", cents},
                    {"photoId", toStd(photoId)}};
    }
};

// Tests that place a second, different order pass their own lineId ("L2", "L3") instead of the
// default, so it is not taken for the first line.
Json orderBody(const QString& shopId, const QString& itemId, std::int64_t qty, std::int64_t cents,
               const char* lineId = "MIVO0101000000AB12CD34") {
    return Json{{"lineId", lineId},
                {"listing", Json{{"kind", "shop"}, {"id", toStd(shopId)}}},
                {"lines", Json::array({Json{{"itemId", toStd(itemId)}, {"qty", qty}}})},
                {"cents", cents},
                {"rail", "aba"},
                {"note", "two in red"}};
}

// FullyEncoded percent-encodes Khmer words and a literal "%" so they reach the service as typed; q
// is left out when empty.
QString browsePath(const char* city, const QString& q = {}) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("city"), QString::fromLatin1(city));
    if (!q.isEmpty())
        query.addQueryItem(QStringLiteral("q"), q);
    return QStringLiteral("/v1/market/shops?") + query.toString(QUrl::FullyEncoded);
}

// The photos the service's database holds.
int photoRows(const ServiceProcess& service) {
    // rows stays -1 when opening, preparing or stepping fails, so a broken read is not mistaken
    // for zero photos.
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(service.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM market_photos", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        // sqlite3_finalize accepts a null statement, so this also runs when prepare failed.
        sqlite3_finalize(st);
    }
    // Closed even when open failed, since sqlite3_open_v2 can still hand back a handle that must
    // be released.
    sqlite3_close(db);
    return rows;
}

// Gives the "id" of each shop in order, or an empty list when the answer has no "shops" array.
QStringList shopIds(const HttpReply& reply) {
    QStringList ids;
    if (const Json* shops = jread::member(reply.json, "shops"); shops && shops->is_array())
        for (const Json& s : *shops)
            ids << textAt(s, "id");
    return ids;
}

} // namespace

TEST(MarketService, ListingsBelongToTheirPublisherAlone) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    Seller sok(service, QStringLiteral("Sok"));
    Seller other(service, QStringLiteral("Vanna"));
    // 201 marks a newly created shop; the repeat below expects 200 for the same one.
    ASSERT_EQ(sok.publishShop().status, 201);
    // The same publish again (an answer lost on the way) finds the same shop.
    EXPECT_EQ(sok.publishShop().status, 200);
    ASSERT_EQ(sok.upload(pictureBytes(64, 48, Qt::red)).status, 200);
    const QString scarf = MarketIds::fresh(MarketIds::item);
    ASSERT_EQ(sok.addItems(Json::array({sok.item(scarf, "ស្បៃសូត្រ silk scarf", 1800)})).status, 200);

    // Another account can neither take the shop's id, add to it, nor take its
    // items down; nor can anyone without a token.
    EXPECT_EQ(other.publishShop(Json::object(), sok.shopId).status, 403);
    ASSERT_EQ(other.upload(pictureBytes(64, 48, Qt::blue)).status, 200);
    // Vanna uploads her own photo first so the refusal is about the shop, not a missing photo.
    const HttpReply foreignAdd = other.addItems(
        Json::array({other.item(MarketIds::fresh(MarketIds::item), "ភួយ", 450)}), sok.shopId);
    EXPECT_EQ(foreignAdd.status, 403);
    EXPECT_EQ(foreignAdd.error(), QStringLiteral("not_owner"));
    const Json takedown{{"id", toStd(scarf)}};
    EXPECT_EQ(
        service.post(QStringLiteral("/v1/market/items/takedown"), takedown, other.token).status,
        403);
    // With no token at all the answer is 401, where a wrong owner gets 403.
    EXPECT_EQ(service.post(QStringLiteral("/v1/market/items/takedown"), takedown).status, 401);
    // Moving an item into one's own shop under its id is refused too.
    ASSERT_EQ(other.publishShop().status, 201);
    EXPECT_EQ(other.addItems(Json::array({other.item(scarf, "ភួយ", 450)})).status, 403);

    // Exactly one item: the refused foreign add and the refused move left Sok's shop as it was.
    EXPECT_EQ(
        service.get(QStringLiteral("/v1/market/items?shop=") + sok.shopId).json["items"].size(),
        1u);
    // The owner's takedown succeeds, and the listing that follows is empty.
    EXPECT_EQ(service.post(QStringLiteral("/v1/market/items/takedown"), takedown, sok.token).status,
              200);
    EXPECT_TRUE(
        service.get(QStringLiteral("/v1/market/items?shop=") + sok.shopId).json["items"].empty());
}

TEST(MarketService, RefusesBadListingsWithTheFormsWords) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    Seller sok(service, QStringLiteral("Sok"));
    ASSERT_EQ(sok.publishShop().status, 201);
    ASSERT_EQ(sok.upload(pictureBytes(32, 32, Qt::green)).status, 200);
    const auto item = [&](const char* description, std::int64_t cents) {
        return Json::array({sok.item(MarketIds::fresh(MarketIds::item), description, cents)});
    };
    // Each row holds a label for the failure message, the rows to send, and the error code the
    // form expects.
    const std::tuple<const char*, Json, const char*> cases[] = {
        {"no Khmer", item("Silk scarf", 1800), "item_khmer"},
        {"under a cent", item("ស្បៃ", 0), "item_invalid"},
        {"over the cap", item("ស្បៃ", kMostListingCents + 1), "item_invalid"},
        {"blank", item("   ", 100), "item_invalid"},
        {"unknown photo",
         Json::array({Json{{"id", toStd(MarketIds::fresh(MarketIds::item))},
                           {"description", "ស្បៃ"},
                           {"cents", 100},
                           {"photoId", std::string(64, 'a')}}}),
         "photo_missing"},
    };
    // Every case is sent on its own; the label is streamed into the expectation so a failure names
    // the case.
    for (const auto& [what, items, code] : cases) {
        const HttpReply reply = sok.addItems(items);
        EXPECT_EQ(reply.status, 400) << what;
        EXPECT_EQ(reply.error(), QString::fromLatin1(code)) << what;
    }
    // A sheet with one bad row adds nothing.
    Json sheet = item("ភួយ", 450);
    // The second row has no Khmer, so the whole two-row sheet is refused and the listing check
    // below finds nothing added.
    sheet.push_back(item("Blanket", 450)[0]);
    EXPECT_EQ(sok.addItems(sheet).error(), QStringLiteral("item_khmer"));
    EXPECT_TRUE(
        service.get(QStringLiteral("/v1/market/items?shop=") + sok.shopId).json["items"].empty());

    // A fresh shop id keeps these publishes from matching the shop already published; only one
    // field is spoiled each time.
    EXPECT_EQ(sok.publishShop(Json{{"sellerPhone", "0123456"}}, MarketIds::fresh(MarketIds::shop))
                  .error(),
              QStringLiteral("seller_kyc"));
    EXPECT_EQ(sok.publishShop(Json{{"name", " "}}, MarketIds::fresh(MarketIds::shop)).error(),
              QStringLiteral("business_invalid"));
    // An id not made by MarketIds::fresh for a shop is refused with 400.
    EXPECT_EQ(sok.publishShop(Json::object(), QStringLiteral("b_1")).status, 400);
}

TEST(MarketService, PhotosAreCheckedBoundedAndStoredOnceWithAPreview) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    Seller sok(service, QStringLiteral("Sok"));
    ASSERT_EQ(sok.publishShop().status, 201);

    // The bytes begin like a GIF but hold no image, so they fail as photo_invalid rather than by
    // size.
    const HttpReply text = sok.upload(QByteArrayLiteral("GIF89a not really a picture"));
    EXPECT_EQ(text.status, 400);
    EXPECT_EQ(text.error(), QStringLiteral("photo_invalid"));
    // Small on disk, huge once unpacked: refused from its header.
    const HttpReply wide = sok.upload(pictureBytes(kMostPhotoSide + 1, 8, Qt::white, "PNG"));
    EXPECT_EQ(wide.status, 413);
    EXPECT_EQ(wide.error(), QStringLiteral("photo_too_large"));
    // A valid 16x16 PNG followed by kMostPhotoBytes zero bytes, so the upload is over the byte
    // limit even though its picture is tiny.
    QByteArray heavy = pictureBytes(16, 16, Qt::white, "PNG");
    heavy.append(QByteArray(kMostPhotoBytes, '\0'));
    EXPECT_EQ(sok.upload(heavy).status, 413);

    const QByteArray photo = pictureBytes(1200, 900, QColor(0xB4, 0x23, 0x18));
    ASSERT_EQ(sok.upload(photo).status, 200);
    const QString first = sok.photoId;
    // The same bytes uploaded again give back the same id instead of a second photo.
    ASSERT_EQ(sok.upload(photo).status, 200);
    EXPECT_EQ(sok.photoId, first);
    Json items = Json::array();
    for (const char* name : {"ក្រមា", "ស្បៃ", "អាវ"})
        items.push_back(sok.item(MarketIds::fresh(MarketIds::item), name, 500));
    ASSERT_EQ(sok.addItems(items).status, 200);

    // One stored photo for the three items; its preview is small.
    EXPECT_EQ(photoRows(service), 1);
    const HttpReply preview =
        service.get(QStringLiteral("/v1/market/photo?size=preview&id=") + first);
    ASSERT_EQ(preview.status, 200);
    const QImage small = QImage::fromData(preview.body);
    ASSERT_FALSE(small.isNull());
    // The short side is scaled to kPreviewSide; for the 1200x900 upload, 900 becomes kPreviewSide
    // and 1200 scales with it, staying within kMostPreviewSide.
    EXPECT_EQ(std::min(small.width(), small.height()), kPreviewSide);
    EXPECT_LE(std::max(small.width(), small.height()), kMostPreviewSide);
    EXPECT_LT(preview.body.size(), photo.size());
    // The full size returns the uploaded bytes unchanged.
    EXPECT_EQ(service.get(QStringLiteral("/v1/market/photo?size=full&id=") + first).body, photo);
    // An id never uploaded, asked for without a size, gives 404.
    EXPECT_EQ(service.get(QStringLiteral("/v1/market/photo?id=") + QString(64, 'b')).status, 404);
}

TEST(MarketService, TheServicePricesOrdersFromTheListing) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    Seller sok(service, QStringLiteral("Sok"));
    ASSERT_EQ(sok.publishShop().status, 201);
    ASSERT_EQ(sok.upload(pictureBytes(40, 40, Qt::red)).status, 200);
    const QString scarf = MarketIds::fresh(MarketIds::item);
    ASSERT_EQ(sok.addItems(Json::array({sok.item(scarf, "ស្បៃសូត្រ", 1825)})).status, 200);
    const Json buyer = service.signInWithNewKey(QStringLiteral("Dara"));
    const QString token = textAt(buyer, "token");

    // The buyer's app says 3 cost 1.00: the service knows they cost 54.75.
    const HttpReply cheap = service.post(QStringLiteral("/v1/market/orders"),
                                         orderBody(sok.shopId, scarf, 3, 100), token);
    EXPECT_EQ(cheap.status, 409);
    EXPECT_EQ(cheap.error(), QStringLiteral("price_changed"));
    // The refusal carries the service's total: 3 × 1825 = 5475 cents.
    EXPECT_EQ(jread::wholeOr(cheap.json, "cents", 0), 5475);

    const HttpReply placed = service.post(QStringLiteral("/v1/market/orders"),
                                          orderBody(sok.shopId, scarf, 3, 5475), token);
    ASSERT_EQ(placed.status, 201);
    const Json& order = placed.json["order"];
    EXPECT_EQ(jread::wholeOr(order, "cents", 0), 5475);
    EXPECT_EQ(textAt(order, "status"), QStringLiteral("new"));
    EXPECT_EQ(textAt(order, "buyerName"), QStringLiteral("Dara"));
    EXPECT_EQ(textAt(order, "sellerId"), textAt(sok.account, "id"));
    // Each line keeps the unit price from the listing, 1825, not the line total.
    EXPECT_EQ(jread::wholeOr(order["lines"][0], "cents", 0), 1825);
    // Confirmed again (its ledger post failed): the same order, not a second.
    const HttpReply again = service.post(QStringLiteral("/v1/market/orders"),
                                         orderBody(sok.shopId, scarf, 3, 5475), token);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(textAt(again.json["order"], "id"), textAt(order, "id"));

    // Only the seller moves it on, and only along the way an order goes.
    const QString id = textAt(order, "id");
    // Posts a status change for the placed order as the account whose token is given.
    const auto status = [&](const char* next, const QString& who) {
        return service.post(QStringLiteral("/v1/market/orders/status"),
                            Json{{"id", toStd(id)}, {"status", next}}, who);
    };
    // The buyer's token is refused with 403; only the seller may move it.
    EXPECT_EQ(status("accepted", token).status, 403);
    // Jumping from new straight to delivered is refused with 409.
    EXPECT_EQ(status("delivered", sok.token).status, 409);
    EXPECT_EQ(status("accepted", sok.token).status, 200);
    // Repeating the status the order already has is also a 409.
    EXPECT_EQ(status("accepted", sok.token).status, 409);
    EXPECT_EQ(status("ready", sok.token).status, 200);

    // A seller cannot order from themselves; an item taken down cannot be ordered.
    EXPECT_EQ(service
                  .post(QStringLiteral("/v1/market/orders"),
                        orderBody(sok.shopId, scarf, 1, 1825, "L2"), sok.token)
                  .error(),
              QStringLiteral("own_listing"));
    // The scarf is taken down here so the next order can hit item_gone.
    ASSERT_EQ(service
                  .post(QStringLiteral("/v1/market/items/takedown"), Json{{"id", toStd(scarf)}},
                        sok.token)
                  .status,
              200);
    const HttpReply gone = service.post(QStringLiteral("/v1/market/orders"),
                                        orderBody(sok.shopId, scarf, 1, 1825, "L3"), token);
    // 410 tells the buyer the item existed but is gone.
    EXPECT_EQ(gone.status, 410);
    EXPECT_EQ(gone.error(), QStringLiteral("item_gone"));

    // Both sides follow the order through one cursor.
    for (const QString& who : {token, sok.token}) {
        // after=0 returns every change seen by this account; both buyer and seller see the one
        // order, already at ready.
        const HttpReply changes = service.get(QStringLiteral("/v1/market/orders?after=0"), who);
        ASSERT_EQ(changes.json["orders"].size(), 1u);
        EXPECT_EQ(textAt(changes.json["orders"][0], "status"), QStringLiteral("ready"));
        // seq from this answer is the cursor; asking after it returns nothing until the order
        // changes again.
        const std::int64_t seq = jread::wholeOr(changes.json, "seq", 0);
        EXPECT_TRUE(
            service.get(QStringLiteral("/v1/market/orders?after=") + QString::number(seq), who)
                .json["orders"]
                .empty());
    }
}

TEST(MarketService, BuyersFindShopsByCityAndWordsUntilTheTrustDeskTakesThemDown) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    Seller near(service, QStringLiteral("Sok"));
    Seller far(service, QStringLiteral("Vanna"));
    Seller newest(service, QStringLiteral("Mony"));
    ASSERT_EQ(near.publishShop(Json{{"name", "Old Market Silk"}}).status, 201);
    // Only this shop moves away from the default coordinates, so it sorts last.
    ASSERT_EQ(far.publishShop(
                     Json{{"name", "Kralanh Weavers"}, {"latitude", 13.58}, {"longitude", 103.42}})
                  .status,
              201);
    ASSERT_EQ(newest.publishShop(Json{{"name", "Pub Street Silk"}}).status, 201);
    ASSERT_EQ(near.upload(pictureBytes(20, 20, Qt::red)).status, 200);
    ASSERT_EQ(near.addItems(Json::array({near.item(MarketIds::fresh(MarketIds::item),
                                                   "ក្រមាខ្មែរ Krama scarf", 700)}))
                  .status,
              200);

    // Nearest first, the newest first among equally near ones; paged.
    const HttpReply all = service.get(browsePath("siem_reap"));
    // near and newest share the default coordinates, so the later-published newest comes first,
    // then near, then far.
    EXPECT_EQ(shopIds(all), (QStringList{newest.shopId, near.shopId, far.shopId}));
    const HttpReply first = service.get(browsePath("siem_reap") + QStringLiteral("&limit=2"));
    EXPECT_EQ(shopIds(first), (QStringList{newest.shopId, near.shopId}));
    // The page cursor for the rest; it is percent-encoded before being placed in the query.
    const QString next = textAt(first.json, "next");
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(shopIds(service.get(browsePath("siem_reap") + QStringLiteral("&limit=2&after=") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(next)))),
              QStringList{far.shopId});
    // A city with no shops gives an empty list.
    EXPECT_TRUE(shopIds(service.get(browsePath("kampot"))).isEmpty());
    // shops[1] is near's shop, which holds the one krama item.
    EXPECT_EQ(all.json["shops"][1]["itemCount"], 1);
    // The position kept is rounded: about a kilometre, not the seller's door.
    EXPECT_DOUBLE_EQ(all.json["shops"][1]["latitude"].get<double>(), 13.36);

    // Words in a name or in an item, Khmer or English, any case; a wildcard
    // in the words is only itself.
    EXPECT_EQ(shopIds(service.get(browsePath("siem_reap", QStringLiteral("KRAMA")))),
              QStringList{near.shopId});
    EXPECT_EQ(shopIds(service.get(browsePath("siem_reap", QStringLiteral("ក្រមា")))),
              QStringList{near.shopId});
    // "weaver" finds "Kralanh Weavers": a part of a word in a name matches.
    EXPECT_EQ(shopIds(service.get(browsePath("siem_reap", QStringLiteral("weaver")))),
              QStringList{far.shopId});
    // A bare "%" matches no shop, so it is searched as a character and not as a pattern.
    EXPECT_TRUE(shopIds(service.get(browsePath("siem_reap", QStringLiteral("%")))).isEmpty());

    // A complaint reaches the trust desk, which takes the shop down.
    const Json buyer = service.signInWithNewKey(QStringLiteral("Dara"));
    EXPECT_EQ(service
                  .post(QStringLiteral("/v1/report"),
                        Json{{"category", "complaint"},
                             {"subjectId", toStd(near.shopId)},
                             {"note", "ស្បៃរហែក torn scarf"}},
                        textAt(buyer, "token"))
                  .status,
              200);
    // admin gives the command's exit code and its output text.
    const auto [listed, complaints] = service.admin({QStringLiteral("complaints")});
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(complaints.contains(near.shopId));
    EXPECT_TRUE(complaints.contains(QStringLiteral("torn scarf")));
    const auto [down, said] = service.admin({QStringLiteral("takedown"), near.shopId});
    EXPECT_EQ(down, 0) << said.toStdString();
    // After the takedown near's shop is gone from browsing and the others keep their order.
    EXPECT_EQ(shopIds(service.get(browsePath("siem_reap"))),
              (QStringList{newest.shopId, far.shopId}));
    // The shop page answers 410 and its photo 404.
    EXPECT_EQ(service.get(QStringLiteral("/v1/market/shop?id=") + near.shopId).status, 410);
    EXPECT_EQ(service.get(QStringLiteral("/v1/market/photo?id=") + near.photoId).status, 404);
    // A takedown for an id that is not a shop exits with 1.
    EXPECT_EQ(service.admin({QStringLiteral("takedown"), QStringLiteral("ms_nothing")}).first, 1);
}
