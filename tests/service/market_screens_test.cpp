/*
 * Puts market screens into a real widget tree over app cores connected to a running service, and
 * checks them through their widgets' object names. MarketWindow builds that tree: both scopes
 * parented to the window, and a navigator with a blank first screen. PublishedShop gives a
 * signed-in seller whose shop and items are already live. The first test reads a shop as a buyer,
 * covering paging, the shared preview, ordering into the pay screen and a complaint reaching the
 * admin output. The second answers an order from the seller's list and reads its status from the
 * buyer's.
 */
#include "service/market_fixture.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "market/ui/market_scope.h"
#include "market/ui/market_shop_screen.h"
#include "market/ui/orders_screen.h"
#include "market/ui/preview_cache.h"
#include "pay/ui/pay_screen.h"
#include "support/await_task.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window over one app core: the store's and the market's scopes and a
// navigator, for screens found by their element keys.
struct MarketWindow {
    MarketInstall& install;
    QWidget window;
    Navigator* nav;
    MarketScope* scope;

    explicit MarketWindow(MarketInstall& i)
        : install(i) {
        // Both scopes are owned by the window through Qt parenting; only the market scope is kept,
        // for its preview cache.
        new MivoScope(*install.state, &window);
        scope = new MarketScope(*install.link, &window);
        auto* layout = new QVBoxLayout(&window);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A blank first screen lies under whatever a test pushes, so popping that screen still
        // leaves one.
        nav->push(new QWidget(nav));
        window.resize(900, 700);
        // Showing the window matters: isVisible is false for every widget of a hidden window, so
        // shown would always fail.
        window.show();
    }
    template <typename T = QWidget> T* find(const QString& id) const {
        // Delivers posted events first, so widgets built by queued work exist before the search by
        // object name.
        QCoreApplication::sendPostedEvents();
        return window.findChild<T*>(id);
    }
    QString text(const QString& id) const {
        const QLabel* label = find<QLabel>(id);
        // A missing label gives a visible marker instead of a null dereference, so the comparison
        // fails readably.
        return label ? label->text() : QStringLiteral("<missing>");
    }
    bool shown(const QString& id) const {
        const QWidget* w = find(id);
        return w && w->isVisible();
    }
    void click(const QString& id) const {
        auto* button = find<QAbstractButton>(id);
        // A failed ASSERT here returns from click only, and the test goes on.
        ASSERT_NE(button, nullptr) << id.toStdString();
        button->click();
    }
};

// A seller whose shop is on the market with `count` items sharing one photo.
struct PublishedShop {
    MarketInstall seller;
    QString serviceId;

    // Opens one shop and adds `count` items at $1.25 under one photo. The results of adding and of
    // waiting for publication are not checked here, so tests check the shop's state themselves.
    PublishedShop(const ServiceProcess& service, int count)
        : seller(service.baseUrl()) {
        seller.signIn(service.signInWithNewKey(QStringLiteral("Sok")), QStringLiteral("Sok"));
        const QString shop = seller.open(QStringLiteral("Sok's Silk")).id;
        std::vector<BulkRow> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back(BulkRow{QStringLiteral("ស្បៃ ") + QString::number(i), 1.25});
        seller.state->addItems(shop, pictureBytes(300, 200, Qt::darkRed), rows);
        seller.published();
        serviceId = seller.state->businesses.front().serviceId;
    }
};

} // namespace

TEST(MarketScreens, TheBuyerModeShopScreenShowsItemsPageByPageAndOrders) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // 45 items make one full page of 40 and a second page of 5.
    PublishedShop shop(service, 45);
    ASSERT_EQ(shop.seller.state->businesses.front().published, QStringLiteral("live"));
    MarketInstall buyer(service.baseUrl());
    // The English locale means labels compare against English text, while item names stay as the
    // seller typed them.
    buyer.state->locale = QStringLiteral("en");
    buyer.signIn(service.signInWithNewKey(QStringLiteral("Dara")), QStringLiteral("Dara"));
    MarketWindow w(buyer);

    auto* screen =
        new MarketShopScreen(*buyer.state, *buyer.link, w.scope->previews(), shop.serviceId, w.nav);
    w.nav->push(screen);
    QSignalSpy loaded(screen, &MarketShopScreen::loaded);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(w.text(QStringLiteral("shop_kind")), QStringLiteral("clothes · Phnom Penh"));
    EXPECT_EQ(w.text(QStringLiteral("shop_seller")), QStringLiteral("Sok · 012 345 678"));
    EXPECT_TRUE(w.shown(QStringLiteral("consumer_report")));
    EXPECT_TRUE(w.shown(QStringLiteral("shop_chat_button")));
    // Buyer mode: nothing to add or take down.
    EXPECT_FALSE(w.find(QStringLiteral("add_item")));
    EXPECT_EQ(screen->itemsShown(), 40);
    ASSERT_TRUE(w.shown(QStringLiteral("more_items")));
    w.click(QStringLiteral("more_items"));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(screen->itemsShown(), 45);
    EXPECT_FALSE(w.shown(QStringLiteral("more_items")));

    // Every card shares the one preview, fetched and decoded once.
    const MarketItem first{shop.seller.state->items[0].serviceId, shop.serviceId,
                           QStringLiteral("ស្បៃ 1"), 125, QString()};
    QWidget* card = w.find(QStringLiteral("item_") + first.id);
    ASSERT_NE(card, nullptr);
    // $1.25 shows as ៛5125, the same 4,100 riel to the dollar that turns $2.50 into ៛10250 in the
    // order list.
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("item_price"))->text(),
              QStringLiteral("$1.25 · ៛5125"));
    // All 45 cards share one photo, so the cache fetches it once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.scope->previews().fetches() == 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Repaints on each poll so the cards draw before the decode count is read.
            w.window.repaint();
            return w.scope->previews().decodes() >= 1;
        },
        30000));
    EXPECT_EQ(w.scope->previews().fetches(), 1);
    EXPECT_EQ(w.scope->previews().decodes(), 1);

    // Three of the first item, to the pay screen with the seller's listing.
    auto* qty = card->findChild<QLineEdit*>(QStringLiteral("qty_field"));
    ASSERT_NE(qty, nullptr);
    // A Khmer numeral three, so the order takes 3 × $1.25 = $3.75.
    qty->setText(QStringLiteral("៣"));
    w.click(QStringLiteral("order_") + first.id);
    ASSERT_TRUE(buyer.state->booking);
    EXPECT_DOUBLE_EQ(buyer.state->booking->amountUsd, 3.75);
    ASSERT_TRUE(buyer.state->booking->listing);
    EXPECT_EQ(buyer.state->booking->listing->id, shop.serviceId);
    EXPECT_EQ(buyer.state->booking->listing->qty, 3);
    // Ordering moves to the pay screen, and the pop takes it off again.
    EXPECT_NE(qobject_cast<PayScreen*>(w.nav->top()), nullptr);
    w.nav->pop();

    // A complaint is recorded here and reaches the trust desk.
    w.click(QStringLiteral("consumer_report"));
    auto* dialog = w.window.findChild<QDialog*>(QStringLiteral("complaint_dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("complaint_text"))
        ->setText(QStringLiteral("ស្បៃរហែក"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("complaint_send"))->click();
    // The complaint is kept in the store first, then polled for in the admin complaints output by
    // the shop's market id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !buyer.state->reports.empty(); }, 10000));
    EXPECT_EQ(buyer.state->reports.back().subjectId, shop.serviceId);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return service.admin({QStringLiteral("complaints")}).second.contains(shop.serviceId);
        },
        30000));
}

TEST(MarketScreens, TheSellersOrderListAnswersAnOrderAndTheBuyerSeesIt) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    PublishedShop shop(service, 1);
    shop.seller.state->locale = QStringLiteral("en");
    MarketInstall buyer(service.baseUrl());
    buyer.state->locale = QStringLiteral("en");
    buyer.signIn(service.signInWithNewKey(QStringLiteral("Dara")), QStringLiteral("Dara"));

    // The buyer orders two, with a note.
    const QString itemId = shop.seller.state->items[0].serviceId;
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = QStringLiteral("ស្បៃ 1 × 2");
    booking.amountUsd = 2.5;
    booking.detail = itemId + QStringLiteral(" x2");
    booking.listing = ListingRef{QStringLiteral("shop"), shop.serviceId, itemId, 2};
    // The order is placed through the API rather than a screen, with cash payment and the note
    // "gift wrap".
    const Json body = listingOrderBody(booking, QStringLiteral("MIVO0102030405AABBCCDD"),
                                       QStringLiteral("cash"), QStringLiteral("gift wrap"));
    const MarketOrder placed =
        awaitTask(buyer.link->api().placeOrder(body, *buyer.state->session->token));

    MarketWindow sellerWindow(shop.seller);
    auto* orders = new OrdersScreen(*shop.seller.state, *shop.seller.link, sellerWindow.nav);
    sellerWindow.nav->push(orders);
    const QString id = placed.id;
    // The card appears only once the list has loaded, so the test polls for it by its id.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sellerWindow.find(QStringLiteral("order_") + id) != nullptr; }, 30000));
    EXPECT_EQ(sellerWindow.text(QStringLiteral("order_who_") + id),
              QStringLiteral("Dara · Sok's Silk"));
    EXPECT_EQ(sellerWindow.text(QStringLiteral("order_lines_") + id),
              QStringLiteral("2 × ស្បៃ 1 · $1.25"));
    EXPECT_EQ(sellerWindow.text(QStringLiteral("order_total_") + id),
              QStringLiteral("Total $2.50 · ៛10250"));
    EXPECT_EQ(sellerWindow.text(QStringLiteral("order_note_") + id),
              QStringLiteral("Note: gift wrap"));
    EXPECT_TRUE(sellerWindow.shown(QStringLiteral("order_chat_") + id));
    EXPECT_TRUE(sellerWindow.shown(QStringLiteral("order_accept_") + id));
    EXPECT_TRUE(sellerWindow.shown(QStringLiteral("order_refuse_") + id));
    // Before acceptance the seller may accept, refuse or chat, but delivery is not offered yet.
    EXPECT_FALSE(sellerWindow.shown(QStringLiteral("order_delivered_") + id));

    // Accepting swaps the accept button for a ready one once the change comes back.
    sellerWindow.click(QStringLiteral("order_accept_") + id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sellerWindow.shown(QStringLiteral("order_ready_") + id); }, 30000));
    EXPECT_FALSE(sellerWindow.shown(QStringLiteral("order_accept_") + id));
    EXPECT_EQ(sellerWindow.text(QStringLiteral("order_status_") + id),
              QStringLiteral("Accepted by the seller"));

    // The buyer's list shows the new status, and no seller's buttons.
    MarketWindow buyerWindow(buyer);
    auto* mine = new OrdersScreen(*buyer.state, *buyer.link, buyerWindow.nav);
    buyerWindow.nav->push(mine);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return buyerWindow.text(QStringLiteral("order_status_") + id) ==
                   QStringLiteral("Accepted by the seller");
        },
        30000));
    // The buyer's card shows the status and chat but none of the seller's actions.
    EXPECT_FALSE(buyerWindow.shown(QStringLiteral("order_ready_") + id));
    EXPECT_TRUE(buyerWindow.shown(QStringLiteral("order_chat_") + id));
}
