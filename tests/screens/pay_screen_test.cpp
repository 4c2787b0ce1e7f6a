#include "screens/screen_rig.h"
#include "support/http_fixture.h"

#include "market/catalog.h"
#include "pay/money.h"
#include "pay/pay_code.h"
#include "pay/ui/checkout_summary.h"
#include "pay/ui/pay_screen.h"
#include "pay/ui/qr_view.h"
#include "rides/trip_booking.h"

#include "rides/ui/partner_card.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct PayRig : ScreenRig {
    HttpFixture service;
    PayScreen* screen = nullptr;

    PayRig() {
        // Sends the screen's requests to the fixture, whose recorded requests the ledger tests
        // read back.
        state.api = AuthApi(service.baseUrl());
        state.locale = QStringLiteral("en");
    }
    void ride(double usd, const char* vehicle = "car") {
        VehicleOffer v;
        v.id = QString::fromLatin1(vehicle);
        v.nameEn = QStringLiteral("Car");
        // The booking must exist before open(); without one the screen shows the empty-cart pane.
        state.setBooking(rideBooking(v, usd, true, std::nullopt));
    }
    void signIn() {
        // With a session the screen posts the ledger line and sends reports to the service;
        // without one no ledger line is posted and reports are kept in state.
        state.session = Session{QStringLiteral("u1"), QStringLiteral("email"),
                                QStringLiteral("Dara"), QString(), QStringLiteral("tok")};
    }
    PayScreen* open() {
        screen = new PayScreen(state, nav);
        // Timers are cut before the push, so the first code build and the note and location waits
        // already use 1 ms.
        screen->code().delayMs = 1;
        screen->noteDelayMs = 1;
        screen->locationLimitMs = 1;
        nav->push(screen);
        window.show();
        // open() returns only after the first code has settled.
        waitForCode();
        return screen;
    }
    // Waits until the code's latest rebuild has settled.
    void waitForCode() {
        // Spy first, then the phase check, so a changed signal between them is not missed.
        QSignalSpy spy(&screen->code(), &PayCode::changed);
        while (screen->code().phase() == PayCode::Phase::loading)
            ASSERT_TRUE(spy.wait());
    }
    template <typename T> T* dialog(const char* id) {
        // Lets a dialog opened from a queued call appear before the search; a hidden dialog with
        // that name, or one that is not a T, gives null.
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(id) && w->isVisible())
                return qobject_cast<T*>(w);
        return nullptr;
    }
    static void press(QWidget* in, const char* id) {
        // Searches inside the given widget, which may be a dialog outside the rig's window.
        auto* b = in->findChild<QAbstractButton*>(QString::fromLatin1(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
};

TEST(PayScreen, AnEmptyCheckoutShowsTheEmptyPane) {
    PayRig rig;
    rig.open();
    // No booking: the screen shows the empty pane, whose button pops back to the root.
    EXPECT_EQ(rig.textOf("pay_status_title"), QStringLiteral("Cart is empty"));
    EXPECT_EQ(rig.find<QPushButton>("pay_status_button")->text(), QStringLiteral("Back to food"));
    rig.click("pay_status_button");
    EXPECT_EQ(rig.nav->depth(), 1);
}

TEST(PayScreen, TotalsRailsAndTip) {
    PayRig rig;
    rig.ride(4.55);
    rig.state.setTip(0.5);
    rig.open();
    // 4.55 fare + 0.23 fee + 0.50 tip = 5.28. The riel figure is 4100 times that (5.28 × 4100 =
    // 21648), as 6.78 × 4100 = 27798 is below.
    EXPECT_EQ(rig.textOf("pay_amount"), QStringLiteral("$5.28 · ៛21648"));
    EXPECT_EQ(rig.textOf("pay_fee"), QStringLiteral("Service fee  $0.23"));
    ASSERT_TRUE(rig.shown("qr_code"));
    const QString payload = rig.find<QrView>("qr_code")->text();
    // The payload carries the total and the order id, and the view has drawn a symbol for it.
    EXPECT_TRUE(payload.contains(QStringLiteral("54045.28"))) << payload.toStdString();
    EXPECT_TRUE(payload.contains(rig.screen->code().orderId()));
    EXPECT_TRUE(rig.find<QrView>("qr_code")->hasSymbol());

    // A tip chip rebuilds the code: 4.55 + 0.23 + 2.00 = 6.78.
    rig.click("tip_2.00");
    rig.waitForCode();
    EXPECT_TRUE(rig.find<QPushButton>("tip_2.00")->isChecked());
    EXPECT_EQ(rig.textOf("pay_amount"), QStringLiteral("$6.78 · ៛27798"));
    EXPECT_TRUE(rig.find<QrView>("qr_code")->text().contains(QStringLiteral("54046.78")));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(rig.find("tip_custom"))->text(QAccessible::Name),
        QStringLiteral("Other amount"));
    // A custom entry that is not a number, confirmed with Return, sets the tip to 0 and replaces
    // the 2.00 chip.
    QTest::keyClicks(rig.find<QLineEdit>("tip_custom"), QStringLiteral("abc"));
    QTest::keyClick(rig.find<QLineEdit>("tip_custom"), Qt::Key_Return);
    EXPECT_EQ(rig.state.tipUsd, 0);

    rig.click("rail_visa");
    rig.waitForCode();
    EXPECT_EQ(rig.textOf("pay_status_title"), QStringLiteral("Could not create the QR code."));
    EXPECT_EQ(rig.find<QPushButton>("pay_status_button")->text(), QStringLiteral("Try again"));
    EXPECT_FALSE(rig.shown("pay_paid"));

    rig.click("rail_cash");
    rig.waitForCode();
    EXPECT_TRUE(rig.shown("cash_line"));
    EXPECT_FALSE(rig.shown("qr_code"));
    EXPECT_TRUE(rig.shown("pay_paid"));
    EXPECT_EQ(rig.screen->code().payload()->text, QStringLiteral("CASH"));
}

TEST(PayScreen, TheNoteRebuildsTheCodeOnceAfterTyping) {
    PayRig rig;
    rig.ride(2.5);
    rig.open();
    // Six keystrokes update state.note at once, but the code is rebuilt only after the note delay,
    // so generation rises by exactly one.
    const int before = rig.screen->code().generation();
    QTest::keyClicks(rig.find<QPlainTextEdit>("pay_note"), QStringLiteral("gate 3"));
    EXPECT_EQ(rig.state.note, QStringLiteral("gate 3"));
    QSignalSpy spy(&rig.screen->code(), &PayCode::changed);
    ASSERT_TRUE(spy.wait());
    rig.waitForCode();
    EXPECT_EQ(rig.screen->code().generation(), before + 1);
    // The typed note is carried in the payload.
    EXPECT_TRUE(rig.find<QrView>("qr_code")->text().contains(QStringLiteral("0806gate 3")));
}

TEST(PayScreen, SideBySideFromTheWidthOfADesk) {
    PayRig rig;
    rig.ride(2.5);
    rig.window.resize(1100, 700);
    rig.open();
    // At 1100 px the panes sit side by side. At 700 they stack, and both the amount and the code
    // stay visible.
    EXPECT_TRUE(rig.screen->sideBySide());
    rig.window.resize(700, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.screen->sideBySide());
    EXPECT_TRUE(rig.shown("pay_amount"));
    EXPECT_TRUE(rig.shown("qr_code"));
}

TEST(PayScreen, TipPromptAddsATipOrGoesOnToTheReceipt) {
    PayRig rig;
    rig.ride(4.55);
    rig.open();
    rig.click("pay_paid");
    auto* prompt = rig.dialog<QDialog>("tip_prompt");
    ASSERT_NE(prompt, nullptr);
    auto* add = prompt->findChild<QPushButton*>(QStringLiteral("tip_prompt_add"));
    EXPECT_FALSE(add->isEnabled());
    PayRig::press(prompt, "tip_1.00");
    EXPECT_TRUE(add->isEnabled());
    const int generation = rig.screen->code().generation();
    // Adding bumps generation at once, before the rebuild settles. It returns to the code instead
    // of the receipt: 4.55 + 0.23 + 1.00 = 5.78.
    add->click();
    EXPECT_EQ(rig.screen->code().generation(), generation + 1);
    rig.waitForCode();
    EXPECT_EQ(rig.dialog<QMessageBox>("order_received"), nullptr);
    EXPECT_TRUE(rig.find<QrView>("qr_code")->text().contains(QStringLiteral("54045.78")));

    // With a tip set the prompt is skipped; signed out, nothing is posted.
    rig.click("pay_paid");
    auto* receipt = rig.dialog<QMessageBox>("order_received");
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->text(), QStringLiteral("Order received"));
    // Signed out, no ledger line is posted.
    EXPECT_TRUE(rig.service.requestsTo("POST", "/v1/ledger").isEmpty());
    PayRig::press(receipt, "receipt_close");
    // Closing the receipt pops to the root and resets booking, tip and rail.
    EXPECT_EQ(rig.nav->depth(), 1);
    EXPECT_FALSE(rig.state.booking);
    EXPECT_EQ(rig.state.tipUsd, 0);
    EXPECT_EQ(rig.state.railId, QStringLiteral("aba"));
}

TEST(PayScreen, ATypedTipIsTheTipWhetherEnteredOrNot) {
    // Enter in the prompt's field: the tip stays, the prompt stays open.
    {
        PayRig rig;
        rig.ride(4.55);
        rig.open();
        rig.click("pay_paid");
        auto* prompt = rig.dialog<QDialog>("tip_prompt");
        ASSERT_NE(prompt, nullptr);
        auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("tip_custom"));
        QTest::keyClicks(field, QStringLiteral("3"));
        // Return sets the tip to 3 but leaves the prompt open; add then rebuilds the code at 4.55
        // + 0.23 + 3 = 7.78.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(rig.state.tipUsd, 3);
        EXPECT_TRUE(prompt->isVisible());
        PayRig::press(prompt, "tip_prompt_add");
        rig.waitForCode();
        EXPECT_EQ(rig.state.tipUsd, 3);
        EXPECT_TRUE(rig.find<QrView>("qr_code")->text().contains(QStringLiteral("54047.78")));
    }
    // Typed, not entered, then "Add this tip" (Khmer digits read as digits).
    {
        PayRig rig;
        rig.ride(4.55);
        rig.open();
        rig.click("pay_paid");
        auto* prompt = rig.dialog<QDialog>("tip_prompt");
        ASSERT_NE(prompt, nullptr);
        auto* add = prompt->findChild<QPushButton*>(QStringLiteral("tip_prompt_add"));
        // Typed as a Khmer keyboard gives it.
        prompt->findChild<QLineEdit*>(QStringLiteral("tip_custom"))
            ->insert(QStringLiteral("\u17E3"));
        // Typing alone enables add; the expected tip of 3 shows the Khmer digit is read by its
        // value.
        EXPECT_TRUE(add->isEnabled());
        add->click();
        rig.waitForCode();
        EXPECT_EQ(rig.state.tipUsd, 3);
        EXPECT_EQ(rig.dialog<QMessageBox>("order_received"), nullptr);
    }
    // Typed on the pay screen, not entered, then "I have paid": the code takes
    // the tip first, and the payer confirms the new amount.
    {
        PayRig rig;
        rig.ride(4.55);
        rig.open();
        QTest::keyClicks(rig.find<QLineEdit>("tip_custom"), QStringLiteral("3"));
        // The first tap applies the typed but unentered tip and rebuilds, with neither prompt nor
        // receipt. The second tap, with the tip already in the code, reaches the receipt.
        rig.click("pay_paid");
        rig.waitForCode();
        EXPECT_EQ(rig.state.tipUsd, 3);
        EXPECT_EQ(rig.dialog<QDialog>("tip_prompt"), nullptr);
        EXPECT_EQ(rig.dialog<QMessageBox>("order_received"), nullptr);
        EXPECT_TRUE(rig.find<QrView>("qr_code")->text().contains(QStringLiteral("54047.78")));
        rig.click("pay_paid");
        EXPECT_NE(rig.dialog<QMessageBox>("order_received"), nullptr);
    }
}

TEST(PayScreen, ContinuingWithoutATipPostsTheLedgerLine) {
    PayRig rig;
    rig.signIn();
    // Signed in, with the fixture accepting the ledger post.
    rig.service.route("POST", "/v1/ledger", HttpAnswer::json(200, R"({"ok":true,"root":"ab"})"));
    rig.ride(4.55);
    rig.open();
    rig.click("pay_paid");
    auto* prompt = rig.dialog<QDialog>("tip_prompt");
    ASSERT_NE(prompt, nullptr);
    QSignalSpy recorded(rig.screen, &PayScreen::recorded);
    // Skipping the tip posts the line and emits recorded(true), and the receipt is then up.
    PayRig::press(prompt, "tip_prompt_skip");
    ASSERT_TRUE(recorded.wait());
    EXPECT_TRUE(recorded.at(0).at(0).toBool());
    auto* receipt = rig.dialog<QMessageBox>("order_received");
    ASSERT_NE(receipt, nullptr);
    const auto lines = rig.service.requestsTo("POST", "/v1/ledger");
    ASSERT_EQ(lines.size(), 1);
    // Amounts go as cents: the 4.55 fare → 455, the 0.23 fee → 23, no tip → 0. The id is the
    // code's order id.
    const Json line = *parseJson(lines[0].body);
    EXPECT_EQ(line["id"], toStd(rig.screen->code().orderId()));
    EXPECT_EQ(line["cents"], 455);
    EXPECT_EQ(line["feeCents"], 23);
    EXPECT_EQ(line["tipCents"], 0);
    PayRig::press(receipt, "receipt_close");
}

TEST(PayScreen, ARefusedLedgerLineKeepsTheCodeAndSaysSo) {
    PayRig rig;
    rig.signIn();
    rig.service.route("POST", "/v1/ledger", HttpAnswer::json(200, R"({"ok":false})"));
    rig.ride(4.55);
    rig.state.setTip(1);
    rig.open();
    const QString code = rig.find<QrView>("qr_code")->text();
    QSignalSpy recorded(rig.screen, &PayScreen::recorded);
    rig.click("pay_paid");
    ASSERT_TRUE(recorded.wait());
    // ok:false yields recorded(false). The failure line shows and the button stays enabled for
    // another try. The code and booking are kept, and no receipt opens.
    EXPECT_FALSE(recorded.at(0).at(0).toBool());
    EXPECT_TRUE(rig.shown("ledger_failed"));
    EXPECT_TRUE(rig.find("pay_paid")->isEnabled());
    EXPECT_EQ(rig.textOf("ledger_failed"),
              QStringLiteral("This payment was not recorded. Try again."));
    EXPECT_EQ(rig.find<QrView>("qr_code")->text(), code);
    EXPECT_TRUE(rig.state.booking);
    EXPECT_EQ(rig.dialog<QMessageBox>("order_received"), nullptr);
}

TEST(PayScreen, PartnerCardReportsAndShares) {
    PayRig rig;
    rig.ride(3, "car");
    rig.open();
    // A car ride shows its matched partner, whose subjectId is checked as p_car below.
    ASSERT_TRUE(rig.shown("ride_partner"));
    EXPECT_EQ(rig.textOf("partner_name"), QStringLiteral("Kim Sothea"));
    EXPECT_EQ(rig.textOf("partner_plate"), QStringLiteral("Plate 2B-2201"));

    // A report is asked about first; cancelled, nothing is filed.
    rig.click("report_violence");
    // Each report goes through a confirm box naming the driver; No files nothing and shows no
    // notice.
    auto* ask = rig.dialog<QMessageBox>("report_confirm");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text(), QStringLiteral("Report this driver for violence?"));
    EXPECT_TRUE(ask->informativeText().startsWith(QStringLiteral("Kim Sothea")));
    PayRig::press(ask, "report_confirm_no");
    EXPECT_TRUE(rig.state.reports.empty());
    EXPECT_FALSE(rig.shown("report_notice"));

    // Signed in and refused: nothing recorded, the partner stays, the card says so.
    rig.signIn();
    // Signed in and refused with 403: nothing is recorded in state and the same partner stays.
    rig.service.route("POST", "/v1/report", HttpAnswer::json(403, R"({"error":"forbidden"})"));
    QSignalSpy reported(rig.find<PartnerCard>("ride_partner"), &PartnerCard::reported);
    rig.click("report_violence");
    PayRig::press(rig.dialog<QMessageBox>("report_confirm"), "report_confirm_yes");
    ASSERT_TRUE(reported.wait());
    EXPECT_EQ(rig.textOf("report_notice"),
              QStringLiteral("The report could not reach Mivo. Nothing was recorded. Try again."));
    EXPECT_TRUE(rig.state.reports.empty());
    EXPECT_EQ(rig.state.partner->subjectId, QStringLiteral("p_car"));

    // Signed out: recorded here, and another partner is matched; the notice
    // names the driver it was about.
    rig.state.session.reset();
    rig.click("report_violence");
    PayRig::press(rig.dialog<QMessageBox>("report_confirm"), "report_confirm_yes");
    const QString notice = QStringLiteral(
        "Mivo recorded this and suspended Kim Sothea from new trips. They can appeal.");
    EXPECT_EQ(rig.textOf("report_notice"), notice);
    EXPECT_EQ(rig.state.reports.size(), 1u);
    EXPECT_NE(rig.state.partner->subjectId, QStringLiteral("p_car"));
    EXPECT_NE(rig.textOf("partner_name"), QStringLiteral("Kim Sothea"));
    EXPECT_TRUE(rig.shown("report_notice"));

    QSignalSpy shared(rig.screen, &PayScreen::shared);
    // shared may be emitted inside the click itself, so the test waits only if it was not.
    rig.click("share_family");
    // Without a position service the text is ready at once.
    if (shared.isEmpty()) {
        ASSERT_TRUE(shared.wait());
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("For: family")));
    EXPECT_EQ(rig.textOf("snack"), QStringLiteral("Copied. Send it to the recipient."));
    // After the copy the share button is enabled again with its label restored.
    EXPECT_TRUE(rig.find("share_family")->isEnabled());
    EXPECT_EQ(rig.find<QPushButton>("share_family")->text(),
              QStringLiteral("Share this trip with family"));

    // With no partner left the card hides all but the notice.
    rig.state.partner.reset();
    rig.state.notifyListeners();
    EXPECT_TRUE(rig.shown("report_notice"));
    EXPECT_EQ(rig.textOf("report_notice"), notice);
    EXPECT_FALSE(rig.shown("partner_name"));
}

TEST(PayScreen, CartSummaryPricesTheDeliveryAndOpensThePayScreen) {
    PayRig rig;
    const Kitchen& kitchen = Catalog::kitchens().front();
    const Dish& dish = kitchen.dishes.front();
    // The same dish twice makes a one-kitchen cart with food at twice the dish price.
    rig.state.addDish(dish, kitchen);
    rig.state.addDish(dish, kitchen);
    auto* summary = new CheckoutSummary(rig.state, rig.nav);
    rig.nav->push(summary);
    rig.window.show();
    // Delivery comes from the kitchen's quote in cents, shown in dollars next to the first 12
    // characters of its proof.
    const TripQuote quote = rig.state.deliveryQuoteOf(kitchen);
    const double total = rig.state.totalUsd();
    EXPECT_EQ(rig.textOf("cart_food"), QStringLiteral("Food  ") + moneyUsd(2 * dish.usd));
    EXPECT_EQ(rig.textOf("cart_delivery"),
              QStringLiteral("Delivery  ") + moneyUsd(double(quote.cents) / 100));
    EXPECT_EQ(rig.textOf("fare_proof"), QStringLiteral("Proof ") + quote.proof.left(12));
    EXPECT_EQ(rig.textOf("cart_total"), QStringLiteral("Total  ") + moneyUsd(total) +
                                            QStringLiteral(" · ") + moneyKhr(total));
    const QString key = rig.state.deliveryFareKey(kitchen);
    // The fare field for this delivery is named after deliveryFareKey.
    EXPECT_NE(summary->findChild<QWidget*>(QStringLiteral("fare_field_") + key), nullptr);

    // A delivery agreed lower moves the total; the pay screen shows both prices.
    rig.state.proposeFare(key, QStringLiteral("driver"), double(quote.cents) / 100, 0.25);
    rig.state.allowFare(key);
    EXPECT_EQ(rig.textOf("cart_total"), QStringLiteral("Total  ") + moneyUsd(rig.state.totalUsd()) +
                                            QStringLiteral(" · ") + moneyKhr(rig.state.totalUsd()));
    rig.click("cart_order");
    // cart_order pushes the pay screen itself, so the rig takes it from the top of the stack and
    // shortens its code delay there.
    rig.screen = qobject_cast<PayScreen*>(rig.nav->top());
    ASSERT_NE(rig.screen, nullptr);
    rig.screen->code().delayMs = 1;
    rig.waitForCode();
    // The pay screen shows the agreed 0.25 delivery and the quote as the app price; the payload
    // includes the first 25 characters of the kitchen name.
    EXPECT_EQ(rig.textOf("pay_delivery"), QStringLiteral("Delivery  $0.25"));
    EXPECT_EQ(rig.textOf("pay_app_price"),
              QStringLiteral("App price  ") + moneyUsd(double(quote.cents) / 100));
    EXPECT_TRUE(rig.shown("tip_choices"));
    EXPECT_TRUE(rig.find<QrView>("qr_code")->text().contains(kitchen.nameEn.left(25)));
}

} // namespace
