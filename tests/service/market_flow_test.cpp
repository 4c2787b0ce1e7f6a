#include "service/market_fixture.h"

#include "market/listing_order.h"
#include "pay/after_payment.h"
#include "support/await_task.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// The booking a buy box makes for `qty` of a published item.
Booking itemBooking(const MarketItem& item, std::int64_t qty) {
    Booking b;
    b.kind = BookKind::goods;
    b.title = item.description;
    b.amountUsd = double(qty * item.cents) / 100;
    b.detail = item.id + QStringLiteral(" x") + QString::number(qty);
    b.listing = ListingRef{QStringLiteral("shop"), item.shopId, item.id, qty};
    return b;
}

} // namespace

TEST(MarketFlow, ASellersShopReachesABuyerAndTheOrderComesBack) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    MarketInstall seller(service.baseUrl());
    MarketInstall buyer(service.baseUrl());
    seller.signIn(service.signInWithNewKey(QStringLiteral("Sok")), QStringLiteral("Sok"));
    buyer.signIn(service.signInWithNewKey(QStringLiteral("Dara")), QStringLiteral("Dara"));

    // The seller opens "Sok's Silk" and pastes three items under one photo.
    const QString shop = seller.open(QStringLiteral("Sok's Silk")).id;
    const QByteArray photo = pictureBytes(800, 600, QColor(0x8A, 0x6A, 0x2F));
    ASSERT_FALSE(seller.state->addItems(shop, photo,
                                        {BulkRow{QStringLiteral("ស្បៃសូត្រ"), 18},
                                         BulkRow{QStringLiteral("ក្រមា"), 4.5},
                                         BulkRow{QStringLiteral("អាវសូត្រ"), 25}}));
    ASSERT_TRUE(seller.published());
    EXPECT_EQ(seller.link->publisher().photosSent(), 1);
    const BusinessListing& listed = seller.state->businesses.front();
    EXPECT_EQ(listed.published, QStringLiteral("live"));
    for (const ShopItem& i : seller.state->items)
        EXPECT_EQ(i.published, QStringLiteral("live")) << i.id.toStdString();

    // The buyer in Phnom Penh finds it by a word of an item.
    const MarketApi buyerApi = buyer.link->api();
    const auto page = awaitTask(buyerApi.browse(
        QStringLiteral("phnom_penh"), QStringLiteral("ក្រមា"), 11.5564, 104.9282, QString()));
    ASSERT_EQ(page.shops.size(), 1u);
    EXPECT_EQ(page.shops[0].id, listed.serviceId);
    EXPECT_EQ(page.shops[0].itemCount, 3);
    const auto items = awaitTask(buyerApi.items(listed.serviceId, QString()));
    ASSERT_EQ(items.items.size(), 3u);
    EXPECT_EQ(items.items[1].description, QStringLiteral("ក្រមា"));

    // Two kramas, paid: the order goes to the seller before the ledger line.
    buyer.state->setBooking(itemBooking(items.items[1], 2));
    buyer.state->setNote(QStringLiteral("ពណ៌ក្រហម"));
    AfterPayment after(*buyer.state, buyer.state->api);
    EXPECT_EQ(awaitTask(after.order(QStringLiteral("MIVO0101120000AAAA0001"))), std::nullopt);
    EXPECT_EQ(awaitTask(after.record(QStringLiteral("MIVO0101120000AAAA0001"))),
              PaidOutcome::received);

    // A seller whose app was closed when the order came finds it on return.
    MarketInstall returning(service.baseUrl());
    returning.state->session = seller.state->session;
    returning.state->notifyListeners();
    ASSERT_TRUE(QTest::qWaitFor([&] { return returning.link->orders().loaded(); }, 30000));
    ASSERT_EQ(returning.link->orders().waiting().size(), 1u);
    EXPECT_EQ(returning.link->orders().waiting().front().buyerName, QStringLiteral("Dara"));

    // It shows over every screen of the seller's app, and they accept it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return seller.link->orders().waiting().size() == 1; }, 30000));
    const MarketOrder incoming = seller.link->orders().waiting().front();
    EXPECT_EQ(incoming.buyerName, QStringLiteral("Dara"));
    EXPECT_EQ(incoming.cents, 900);
    EXPECT_EQ(incoming.note, QStringLiteral("ពណ៌ក្រហម"));
    EXPECT_EQ(incoming.listingId, listed.serviceId);
    ASSERT_EQ(incoming.lines.size(), 1u);
    EXPECT_EQ(incoming.lines[0].qty, 2);
    EXPECT_EQ(awaitTask(seller.link->orders().setStatus(incoming.id, OrderStatus::accepted)),
              std::nullopt);
    EXPECT_TRUE(seller.link->orders().waiting().empty());

    // The buyer's app hears what the seller did.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& update = buyer.link->orders().update();
            return update && update->status == OrderStatus::accepted;
        },
        30000));
    EXPECT_TRUE(buyer.link->orders().buys(*buyer.link->orders().order(incoming.id)));

    // The seller takes an item down: it leaves the buyer's list, and an order
    // for it is refused and says why.
    seller.state->takeDownItem(seller.state->items[0].id);
    ASSERT_TRUE(seller.published());
    EXPECT_EQ(seller.state->items[0].published, QStringLiteral("removed"));
    EXPECT_EQ(awaitTask(buyerApi.items(listed.serviceId, QString())).items.size(), 2u);
    buyer.state->setBooking(itemBooking(items.items[0], 1));
    EXPECT_EQ(awaitTask(placeListingOrder(*buyer.state, QStringLiteral("MIVO0101120000AAAA0002"),
                                          buyerApi)),
              QStringLiteral("item_gone"));
}

TEST(MarketFlow, ListingsMadeOfflineGoUpOnceAtSignIn) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // A port nothing listens on: the service is away.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString away = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    MarketInstall seller(away);
    const QString shop = seller.open(QStringLiteral("Kampot Pepper House")).id;
    ASSERT_FALSE(seller.state->addItem(shop, QStringLiteral("ម្រេចកំពត ១០០ ក្រាម"),
                                       pictureBytes(100, 100, Qt::black), 7));
    ASSERT_FALSE(seller.state->listSale(
        QStringLiteral("moto"), QStringLiteral("ម៉ូតូ Dream"), true, QStringLiteral("98-76-54"),
        QStringLiteral("Sok"), 900, QStringLiteral("012345678"), QStringLiteral("Honda Dream")));
    QCoro::waitFor(seller.state->listVehicle(QStringLiteral("Tuk-tuk"), QString(), true, true));
    // Signed out: nothing is named or sent, the listings keep their old form.
    EXPECT_TRUE(seller.state->businesses[0].serviceId.isEmpty());

    // Signed in while the service is away: named and kept, tried again.
    seller.signIn(service.signInWithNewKey(QStringLiteral("Sok")), QStringLiteral("Sok"));
    QSignalSpy passes(&seller.link->publisher(), &MarketPublisher::passed);
    ASSERT_TRUE(passes.wait(10000));
    EXPECT_FALSE(seller.link->publisher().settled());
    const QString named = seller.state->businesses[0].serviceId;
    EXPECT_TRUE(MarketIds::valid(named, MarketIds::shop));
    EXPECT_TRUE(seller.state->businesses[0].published.isEmpty());
    // The names are saved before anything leaves: a restart keeps them.
    MivoState reread(
        PrefsVault(QStringLiteral("mivo.state"), seller.dir.filePath(QStringLiteral("p.ini"))));
    reread.applySnapshotText(reread.vault.read());
    ASSERT_EQ(reread.businesses.size(), 1u);
    EXPECT_EQ(reread.businesses[0].serviceId, named);

    // The service is back: everything goes up, once.
    seller.state->api = AuthApi(service.baseUrl());
    ASSERT_TRUE(seller.published());
    EXPECT_EQ(seller.state->businesses[0].serviceId, named);
    EXPECT_EQ(seller.state->sales[0].published, QStringLiteral("live"));
    EXPECT_EQ(seller.state->vehicles[0].published, QStringLiteral("live"));
    seller.state->notifyListeners();
    ASSERT_TRUE(seller.published());

    const HttpReply shops = service.get(QStringLiteral("/v1/market/shops?city=phnom_penh"));
    ASSERT_EQ(shops.json["shops"].size(), 1u);
    EXPECT_EQ(textAt(shops.json["shops"][0], "id"), named);
    EXPECT_EQ(shops.json["shops"][0]["itemCount"], 1);
    const HttpReply sales = service.get(QStringLiteral("/v1/market/sales?km=101"));
    ASSERT_EQ(sales.json["sales"].size(), 1u);
    EXPECT_EQ(textAt(sales.json["sales"][0], "kind"), QStringLiteral("motorcycle"));
    // The seller's identity number stays with the service.
    EXPECT_FALSE(sales.body.contains("98-76-54"));
    const HttpReply vehicles = service.get(QStringLiteral("/v1/market/vehicles?km=101"));
    ASSERT_EQ(vehicles.json["vehicles"].size(), 1u);

    // A sale removed here leaves the market first.
    const std::optional<QString> removed =
        awaitTask(seller.link->publisher().removeSale(seller.state->sales[0].id));
    EXPECT_EQ(removed, std::nullopt);
    EXPECT_TRUE(seller.state->sales.empty());
    EXPECT_TRUE(service.get(QStringLiteral("/v1/market/sales?km=101")).json["sales"].empty());
}
