/*
 * Drives the rental board inside a rent-kind booking screen, with the API pointed at a local HTTP
 * fixture so route replies are canned. The tests switch between rent and sale mode, type a time or
 * tap hour chips, untick a tile's driver box and order tiles, then read the booking the state
 * holds. Route tests wait on roadSettled once per request, because replies can arrive out of
 * order.
 */
#include "market/ui/trade_board.h"
#include "rides/ui/book_screen.h"
#include "rides/ui/offer_tile.h"
#include "screens/screen_rig.h"
#include "support/http_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct BoardRig : ScreenRig {
    HttpFixture service;

    BoardRig() {
        // Route requests go to the fixture, which answers with whatever the test registered.
        state.api = AuthApi(service.baseUrl());
        state.locale = QStringLiteral("en");
    }
    TradeBoard* open() {
        auto* screen = new BookScreen(state, BookKind::rent, {}, nav);
        nav->push(screen);
        window.show();
        // Null when the screen holds no child named trade_board, so callers assert before use.
        return screen->findChild<TradeBoard*>(QStringLiteral("trade_board"));
    }
    static void settle(TradeBoard* board) {
        // Each call consumes one roadSettled emission; wait() returns false after Qt's default
        // five-second timeout, which fails the assert.
        QSignalSpy spy(board, &TradeBoard::roadSettled);
        ASSERT_TRUE(spy.wait());
    }
    QString amountOf(const char* tile) {
        // A missing tile yields the marker text, so it shows up in the failure message.
        QWidget* t = find(tile);
        if (!t)
            return QStringLiteral("<missing>");
        return t->findChild<QLabel*>(QStringLiteral("offer_amount"))->text();
    }
    void order(const char* tile) {
        QWidget* t = find(tile);
        ASSERT_TRUE(t) << tile;
        t->findChild<QPushButton*>(QStringLiteral("offer_order"))->click();
    }
    // Builds an owned, with-driver listing; the default latitude puts it on the board, while 13.36
    // gives a listing that gets no tile.
    ListedVehicle listed(const char* id, const char* kind, double lat = 11.5564) {
        ListedVehicle v;
        v.id = QString::fromLatin1(id);
        v.kind = QString::fromLatin1(kind);
        v.withDriver = true;
        v.owner = true;
        v.latitude = lat;
        return v;
    }
};

} // namespace

TEST(RentalBoard, SaleModeReadsTheListedPricesAndBooksARentalKind) {
    BoardRig rig;
    rig.state.vehicles = {rig.listed("v_1", "Car"), rig.listed("v_2", "boat"),
                          rig.listed("v_3", "tuktuk", 13.36)};
    TradeBoard* board = rig.open();
    ASSERT_NE(board, nullptr);
    rig.click("board_sale");
    EXPECT_EQ(rig.textOf("board_section"), QStringLiteral("For sale"));
    EXPECT_FALSE(rig.find("rent_hours_24")->isVisibleTo(board));
    // Only the leading dollar figure is compared; listing v_1 is priced like the catalogue car at
    // $12000.00.
    for (const auto& [tile, price] :
         {std::pair{"board_motorcycle", "$900.00"}, std::pair{"board_tuktuk", "$2500.00"},
          std::pair{"board_bicycle", "$80.00"}, std::pair{"board_remorque", "$720.00"},
          std::pair{"board_car", "$12000.00"}, std::pair{"board_van6", "$1200.00"},
          std::pair{"board_v_1", "$12000.00"}, std::pair{"board_v_2", "$100.00"}})
        EXPECT_TRUE(rig.amountOf(tile).startsWith(QString::fromLatin1(price))) << tile;
    EXPECT_FALSE(rig.find("board_v_3"));
    EXPECT_TRUE(rig.shown("board_mine"));

    rig.order("board_v_1");
    // Home page, booking screen and the screen the order pushed.
    ASSERT_EQ(rig.nav->depth(), 3);
    ASSERT_TRUE(rig.state.booking);
    EXPECT_EQ(rig.state.booking->kind, BookKind::rent);
    EXPECT_EQ(rig.state.booking->title, QStringLiteral("Car"));
    // The booking carries the lowercased kind of listing v_1, not its id, and an empty proof.
    EXPECT_EQ(rig.state.booking->vehicleId, QStringLiteral("car"));
    EXPECT_EQ(rig.state.booking->detail, QStringLiteral("sale · with-driver"));
    EXPECT_DOUBLE_EQ(rig.state.booking->amountUsd, 12000);
    EXPECT_TRUE(rig.state.booking->proof.isEmpty());
}

TEST(RentalBoard, ThirtyHoursSelfDriveArePricedAndProven) {
    BoardRig rig;
    TradeBoard* board = rig.open();
    BoardRig::settle(board);
    // With no listed vehicles the own-listings section stays hidden.
    EXPECT_FALSE(rig.shown("board_mine"));
    EXPECT_EQ(rig.find<QPushButton>("rent_hours_72")->text(), QStringLiteral("3 day"));
    EXPECT_TRUE(rig.find<QPushButton>("rent_hours_24")->isChecked());
    rig.find<QLineEdit>("rent_hours_field")->setText(QStringLiteral("៣០"));
    // setText does not emit textEdited, which Qt sends only for user edits, so the test emits it
    // to run the board's handler; the Khmer digits are read as 30.
    emit rig.find<QLineEdit>("rent_hours_field")->textEdited(QStringLiteral("៣០"));
    EXPECT_EQ(board->hours(), 30);
    // A typed time that matches no chip unchecks the 24-hour default.
    EXPECT_FALSE(rig.find<QPushButton>("rent_hours_24")->isChecked());

    auto* car = rig.find<OfferTile>("board_car");
    const QString withDriverKey = car->fareKey();
    car->findChild<QCheckBox*>(QStringLiteral("offer_driver"))->setChecked(false);
    EXPECT_NE(car->fareKey(), withDriverKey);
    ASSERT_TRUE(car->quote());
    EXPECT_EQ(car->quote()->kind, QStringLiteral("rent-self"));
    EXPECT_EQ(car->quote()->hours, 30);
    rig.order("board_car");
    ASSERT_TRUE(rig.state.booking);
    EXPECT_EQ(rig.state.booking->detail, QStringLiteral("rent · self-drive"));
    EXPECT_EQ(rig.state.booking->hours, 30);
    // Self-drive orders carry the quote's proof, and the amount is its cents divided by 100.
    EXPECT_EQ(rig.state.booking->proof, car->quote()->proof);
    EXPECT_DOUBLE_EQ(rig.state.booking->amountUsd, double(car->quote()->cents) / 100);
}

TEST(RentalBoard, ARoadForAnEarlierDropoffIsDropped) {
    BoardRig rig;
    // Held back 300 ms so the reply to the first request arrives after the reply for the newer
    // dropoff.
    HttpAnswer late = HttpAnswer::json(200, R"({"minutes":400,"distanceMeters":9000})");
    late.delay = std::chrono::milliseconds(300);
    rig.service.routeSequence(
        "POST", "/v1/route",
        {late, HttpAnswer::json(200, R"({"minutes":350,"distanceMeters":320000})")});
    TradeBoard* board = rig.open();
    auto* dropoff = board->findChild<QComboBox*>(QStringLiteral("dropoff"));
    ASSERT_NE(dropoff, nullptr);
    // activated is sent only for user choices, not for a programmatic index change, so it is
    // emitted by hand.
    emit dropoff->activated(dropoff->findData(QStringLiteral("siem_reap")));
    BoardRig::settle(board);
    // One wait per route request, so the late reply has landed before the board is checked.
    BoardRig::settle(board);
    ASSERT_TRUE(board->road());
    EXPECT_EQ(board->road()->minutes, 350);
    EXPECT_EQ(rig.find<OfferTile>("board_car")->quote()->minutes, 350);
}

TEST(RentalBoard, AClearedOrZeroedTimePricesNoTile) {
    BoardRig rig;
    TradeBoard* board = rig.open();
    BoardRig::settle(board);
    auto* field = rig.find<QLineEdit>("rent_hours_field");
    // Only 30, in Western or Khmer digits, is a valid time; empty, zero and non-numeric text leave
    // the board without hours.
    for (const char* typed : {"30", "", "0", "៣០", "abc"}) {
        field->setText(QString::fromUtf8(typed));
        emit field->textEdited(field->text());
        const bool chosen = QString::fromUtf8(typed) == QStringLiteral("30") ||
                            QString::fromUtf8(typed) == QStringLiteral("៣០");
        EXPECT_EQ(board->hours().has_value(), chosen) << typed;
        EXPECT_EQ(rig.shown("board_car"), chosen) << typed;
        EXPECT_EQ(rig.shown("board_choose_hours"), !chosen) << typed;
        for (const char* chip : {"rent_hours_1", "rent_hours_24", "rent_hours_168"})
            EXPECT_FALSE(rig.find<QPushButton>(chip)->isChecked()) << typed << chip;
    }
    EXPECT_EQ(rig.textOf("board_choose_hours"), QStringLiteral("Choose how long to rent."));
    // A chip chooses a time again; sale mode prices without one.
    rig.click("rent_hours_4");
    EXPECT_EQ(board->hours(), 4);
    EXPECT_TRUE(rig.shown("board_car"));
    // Clearing the field after a chip removes the time again, yet sale mode still shows the car
    // tile and no prompt.
    field->setText(QString());
    emit field->textEdited(QString());
    rig.click("board_sale");
    EXPECT_TRUE(rig.shown("board_car"));
    EXPECT_FALSE(rig.shown("board_choose_hours"));
}
