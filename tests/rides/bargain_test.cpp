/*
 * Tests the fare-bargaining chain from the wire format to the panel. PriceLine parses and encodes
 * the one-line wire form of a bid. MivoState keeps one ask per ride key and applies proposals,
 * allows and ends to it. FareNegotiateModel turns that ask into the panel a rider or driver sees,
 * and passes each successful action to its onPropose, onAllow and onEnd callbacks. The Bargain
 * fixture gives every test a fresh state backed by a temporary prefs file, and later tests cover
 * booking side effects, order and record ids, and ride partner matching.
 */
#include "model/state.h"
#include "rides/fare_label.h"
#include "rides/fare_negotiate_model.h"
#include "rides/price_line.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case pairs raw text with the expected kind, amount and role, or nullopt when parsing must
// fail. Outer whitespace is trimmed, but the fields need exactly one space between them. The role
// must be driver or customer, and the amount must be a finite number. The amount must be positive,
// except on an end line, which may carry 0.
TEST(PriceLine, Parse) {
    struct Case {
        const char* text;
        std::optional<std::tuple<const char*, double, const char*>> line;
    };
    const Case cases[] = {
        {"ask 2.5 driver", std::tuple{"ask", 2.5, "driver"}},
        {"  allow 3.00 customer \n", std::tuple{"allow", 3.0, "customer"}},
        {"end 0 customer", std::tuple{"end", 0.0, "customer"}},
        {"ask 0 driver", std::nullopt},
        {"ask -1 driver", std::nullopt},
        {"end -1 driver", std::nullopt},
        {"ask  2.50 driver", std::nullopt},
        {"ask 2.50 rider", std::nullopt},
        {"ask NaN driver", std::nullopt},
        {"ask Infinity driver", std::nullopt},
        {"ask inf driver", std::nullopt},
        {"offer 2.50 driver", std::nullopt},
        {"ask 2.50", std::nullopt},
        {"ask 2.50 driver now", std::nullopt},
        {"ask two driver", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = PriceLine::parse(QString::fromUtf8(c.text));
        // ASSERT stops at the first case whose accept or reject outcome is wrong, so the field
        // checks below never read a missing value.
        ASSERT_EQ(parsed.has_value(), c.line.has_value()) << c.text;
        if (!parsed)
            continue;
        const auto& [kind, usd, role] = *c.line;
        EXPECT_EQ(parsed->kind, QString::fromUtf8(kind));
        // Exact double equality holds because 2.5, 3 and 0 are exactly representable.
        EXPECT_EQ(parsed->usd, usd);
        EXPECT_EQ(parsed->role, QString::fromUtf8(role));
    }
}

// Amounts print with two decimals, so 0 becomes 0.00. A role other than the exact lowercase
// driver, such as Driver here, encodes as customer.
TEST(PriceLine, Encode) {
    EXPECT_EQ((PriceLine{QStringLiteral("ask"), 2.5, QStringLiteral("Driver")}).encode(),
              QStringLiteral("ask 2.50 customer"));
    EXPECT_EQ((PriceLine{QStringLiteral("allow"), 2.5, QStringLiteral("driver")}).encode(),
              QStringLiteral("allow 2.50 driver"));
    EXPECT_EQ((PriceLine{QStringLiteral("end"), 0, QStringLiteral("driver")}).encode(),
              QStringLiteral("end 0.00 driver"));
}

// Members are built in declaration order, so the temporary directory exists before state opens its
// prefs file inside it. SetUp fixes the locale to English, so the panel strings compared below are
// the English ones.
class Bargain : public ::testing::Test {
protected:
    void SetUp() override { state.locale = QStringLiteral("en"); }
    QTemporaryDir dir;
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs"))};
    // Ride key shared by the fixture's tests; the panel derives its widget keys by prefixing it,
    // e.g. fare_field_ followed by this key.
    const QString key = QStringLiteral("ride:car:driver:6500:20:0");
};

// Invalid calls must leave the state untouched. A proposal of 0, NaN or a sub-cent amount, and an
// allow or end with no ask, emit no changed signal, create no ask and leave nothing pending to
// save.
TEST_F(Bargain, StoreOperations) {
    QSignalSpy changed(&state, &MivoState::changed);
    state.proposeFare(key, QStringLiteral("customer"), 4.55, 0);
    state.proposeFare(key, QStringLiteral("customer"), 4.55, std::nan(""));
    state.proposeFare(key, QStringLiteral("customer"), 4.55, 0.000000000001);
    state.allowFare(key);
    state.endFare(key);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(state.askFor(key));
    EXPECT_FALSE(state.savePending());

    // The role Customer is not the exact customer string, so the bid is recorded for the driver
    // side, and 2.125 is stored as 2.13.
    state.proposeFare(key, QStringLiteral("Customer"), 4.55, 2.125);
    auto ask = state.askFor(key);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->appUsd, 4.55);
    EXPECT_EQ(ask->pending, (FareBid{2.13, QStringLiteral("driver")}));

    // The app price from the first proposal sticks, so the 9.99 passed here is ignored. Allowing
    // the pending 3 sets the agreement, clears pending and keeps both bids in the history.
    state.proposeFare(key, QStringLiteral("customer"), 9.99, 3);
    state.allowFare(key);
    ask = state.askFor(key);
    EXPECT_EQ(ask->appUsd, 4.55);
    EXPECT_EQ(ask->agreedUsd, 3.0);
    EXPECT_FALSE(ask->pending);
    EXPECT_EQ(ask->bids.size(), 2u);

    // A second allow with nothing pending must emit nothing, so the count is taken just before it.
    const int before = int(changed.size());
    state.allowFare(key);
    EXPECT_EQ(changed.size(), before);

    // Proposing after an end reopens the bargain: ended returns to false, while the earlier agreed
    // 3.0 stays beside the new pending 3.5.
    state.endFare(key);
    state.proposeFare(key, QStringLiteral("driver"), 4.55, 3.5);
    ask = state.askFor(key);
    EXPECT_FALSE(ask->ended);
    EXPECT_EQ(ask->agreedUsd, 3.0);
    EXPECT_EQ(ask->pending->usd, 3.5);
}

// fareLabel gives the app-price label both with no ask and with only a pending bid. It switches to
// the agreed-price label once a bid is allowed, in each locale.
TEST_F(Bargain, LabelFollowsAgreement) {
    const auto& en = AppLocalizations::of(LocaleCode::en);
    const auto& km = AppLocalizations::of(LocaleCode::km);
    EXPECT_EQ(fareLabel(en, std::nullopt), QStringLiteral("App price"));
    state.proposeFare(key, QStringLiteral("driver"), 4.55, 4);
    EXPECT_EQ(fareLabel(km, state.askFor(key)), QStringLiteral("តម្លៃកម្មវិធី"));
    state.allowFare(key);
    EXPECT_EQ(fareLabel(en, state.askFor(key)), QStringLiteral("Agreed price"));
    EXPECT_EQ(fareLabel(km, state.askFor(key)), QStringLiteral("តម្លៃព្រមព្រៀង"));
}

// The panel as the driver sees it, through each stage of one bargain.
TEST_F(Bargain, PanelStages) {
    // With driving set, this panel acts for the driver: the field is labelled Driver price and its
    // bids go out with the driver role.
    state.driving = true;
    FareNegotiateModel panel(state, key, 4.55);
    std::vector<QString> sent;
    // The callbacks only record what the panel would send. QString::number prints 5 and 4.5
    // without trailing zeros, which the final comparison relies on.
    panel.onPropose = [&](double usd, const QString& side) {
        sent.push_back(QStringLiteral("ask ") + QString::number(usd) + QLatin1Char(' ') + side);
    };
    panel.onAllow = [&](double usd) {
        sent.push_back(QStringLiteral("allow ") + QString::number(usd));
    };
    panel.onEnd = [&] { sent.push_back(QStringLiteral("end")); };

    EXPECT_EQ(panel.stage(), FareStage::none);
    FarePanel v = panel.view();
    EXPECT_TRUE(v.lines.empty());
    EXPECT_EQ(v.fieldKey, QStringLiteral("fare_field_") + key);
    EXPECT_EQ(v.fieldLabel, QStringLiteral("Driver price"));
    EXPECT_EQ(v.proposeLabel, QStringLiteral("Propose"));
    EXPECT_TRUE(v.allowKey.isEmpty());
    EXPECT_TRUE(v.endKey.isEmpty());
    EXPECT_FALSE(v.hint);

    // Every bad input is rejected before any callback runs, so sent must still be empty
    // afterwards.
    for (const char* bad : {"", "abc", "0", "-2", "inf", "nan"})
        EXPECT_FALSE(panel.propose(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(sent.empty());

    // Surrounding spaces are trimmed. The panel then shows the bid line with an empty key, plus a
    // keyed explanation line. It offers end but not allow, because the pending bid is the user's
    // own.
    ASSERT_TRUE(panel.propose(QStringLiteral(" 5 ")));
    EXPECT_EQ(panel.stage(), FareStage::proposed);
    EXPECT_TRUE(panel.mine());
    v = panel.view();
    ASSERT_EQ(v.lines.size(), 2u);
    EXPECT_EQ(v.lines[0], (PanelLine{QString(), QStringLiteral("Driver  $5.00"), false, false}));
    EXPECT_EQ(v.lines[1].key, QStringLiteral("fare_ask_") + key);
    EXPECT_EQ(v.lines[1].text, QStringLiteral("Driver proposes $5.00. The app price applies until "
                                              "the other side allows it."));
    EXPECT_EQ(v.endKey, QStringLiteral("fare_end_") + key);
    EXPECT_TRUE(v.allowKey.isEmpty());
    EXPECT_EQ(v.hint, QStringLiteral("The rider has not allowed this price yet. The app price "
                                     "still applies."));

    // The customer counters (as a received price line would).
    state.proposeFare(key, QStringLiteral("customer"), 4.55, 4.5);
    // After the counter, the driver's earlier bid line is dimmed and the customer's bid is the
    // live one. The panel now offers allow and relabels propose as Counter.
    EXPECT_TRUE(panel.theirs());
    v = panel.view();
    EXPECT_TRUE(v.lines[0].dimmed);
    EXPECT_FALSE(v.lines[1].dimmed);
    EXPECT_EQ(v.lines[1].text, QStringLiteral("Customer  $4.50"));
    EXPECT_EQ(v.proposeLabel, QStringLiteral("Counter"));
    EXPECT_EQ(v.allowKey, QStringLiteral("fare_allow_") + key);
    EXPECT_EQ(v.allowLabel, QStringLiteral("Allow this price"));
    EXPECT_EQ(v.hint, QStringLiteral("Their offer. Allow it, counter, or end the bargain."));

    // Allowing appends a keyed agreed line with its fourth flag set. The propose button goes back
    // to Propose and the hint disappears.
    panel.allow();
    EXPECT_EQ(panel.stage(), FareStage::agreed);
    v = panel.view();
    EXPECT_EQ(v.lines.back(), (PanelLine{QStringLiteral("fare_agreed_") + key,
                                         QStringLiteral("Agreed price  $4.50"), false, true}));
    EXPECT_EQ(v.proposeLabel, QStringLiteral("Propose"));
    EXPECT_FALSE(v.hint);

    // After an end, both allow and end are withdrawn, and the closing line names the agreed 4.50
    // as the price that applies.
    panel.end();
    EXPECT_EQ(panel.stage(), FareStage::ended);
    v = panel.view();
    EXPECT_EQ(v.lines.back(),
              (PanelLine{QStringLiteral("fare_ended_") + key,
                         QStringLiteral("Bargaining ended. $4.50 applies."), false, false}));
    EXPECT_TRUE(v.endKey.isEmpty());
    EXPECT_TRUE(v.allowKey.isEmpty());

    // One callback per successful action, in order, with nothing from the rejected proposals.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("ask 5 driver"),
                                          QStringLiteral("allow 4.5"), QStringLiteral("end")}));
}

TEST_F(Bargain, PanelEndedWithoutAgreementInKhmer) {
    // With driving left false, the panel acts for the customer. The bid goes out as a customer
    // bid, and the field shows the Khmer customer-price label.
    state.locale = QStringLiteral("km");
    FareNegotiateModel panel(state, key, 4.55);
    panel.propose(QStringLiteral("3"));
    EXPECT_EQ(panel.view().lines.back().text,
              QStringLiteral("អតិថិជន ស្នើ $3.00។ តម្លៃកម្មវិធីនៅអនុវត្តរហូតដល់ម្ខាងទៀតយល់ព្រម។"));
    EXPECT_EQ(panel.view().fieldLabel, QStringLiteral("តម្លៃអតិថិជន"));
    // Ending with no agreement leaves the app price, 4.55, as the price the closing line names.
    panel.end();
    EXPECT_EQ(panel.view().lines.back().text, QStringLiteral("ការតថ្លៃបានបញ្ចប់។ អនុវត្ត $4.55។"));
    // Allowing after the end does nothing.
    panel.allow();
    // agreedUsd stays empty, so an allow after the end did not touch the ask.
    EXPECT_FALSE(state.askFor(key)->agreedUsd);
}

// A ride with a driver keeps the tip but clears the basket quantities and the chosen partner. A
// self-drive rental, a goods booking and clearing the booking each reset the tip to 0.
TEST_F(Bargain, BookingTipNoteAndIds) {
    state.tipUsd = 1;
    state.qty.set(QStringLiteral("dish"), 2);
    state.partner = RidePartner::builtIn()[0];
    Booking ride;
    ride.kind = BookKind::ride;
    ride.detail = QStringLiteral("with-driver");
    state.setBooking(ride);
    EXPECT_EQ(state.tipUsd, 1);
    EXPECT_TRUE(state.qty.empty());
    EXPECT_FALSE(state.partner);

    Booking selfDrive = ride;
    selfDrive.kind = BookKind::rent;
    selfDrive.detail = QStringLiteral("self-drive");
    state.setBooking(selfDrive);
    EXPECT_EQ(state.tipUsd, 0);

    state.tipUsd = 1;
    Booking goods;
    goods.kind = BookKind::goods;
    state.setBooking(goods);
    EXPECT_EQ(state.tipUsd, 0);
    state.tipUsd = 1;
    state.setBooking(std::nullopt);
    EXPECT_EQ(state.tipUsd, 0);
    EXPECT_FALSE(state.booking);

    // The spy starts here so the earlier booking changes are not counted; setNote must emit
    // changed exactly once.
    QSignalSpy changed(&state, &MivoState::changed);
    state.setNote(QStringLiteral("gate 3"));
    EXPECT_EQ(state.note, QStringLiteral("gate 3"));
    EXPECT_EQ(changed.size(), 1);

    // An order id is MIVO, then the month, day, hour, minute and second of the given UTC time,
    // then eight uppercase hex digits. That makes 4 + 10 + 8 = 22 characters, a length the
    // no-argument form must also have.
    const QString id =
        MivoState::newOrderId(QDateTime(QDate(2026, 12, 14), QTime(13, 35, 12), Qt::UTC));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^MIVO1214133512[0-9A-F]{8}$")).match(id).hasMatch())
        << id.toStdString();
    EXPECT_EQ(MivoState::newOrderId().size(), 22);

    // _freeId returns the prefix plus the lowest positive number not yet taken. With r1 and r2
    // taken it gives r3; with none taken, r_1; with only r2 taken, r1.
    EXPECT_EQ(MivoState::_freeId(QStringLiteral("r"), {QStringLiteral("r1"), QStringLiteral("r2")}),
              QStringLiteral("r3"));
    EXPECT_EQ(MivoState::_freeId(QStringLiteral("r_"), {}), QStringLiteral("r_1"));
    EXPECT_EQ(MivoState::_freeId(QStringLiteral("r"), {QStringLiteral("r2")}),
              QStringLiteral("r1"));
}

// syncRideMatch picks the partner from the booking. The title Tuk Tuk maps to p_tuktuk. A car
// booking whose p_car partner is suspended falls to p_moto. A send booking gets no partner.
TEST_F(Bargain, RideMatchFollowsBookingAndSuspensions) {
    Booking ride;
    ride.kind = BookKind::ride;
    ride.title = QStringLiteral("Tuk Tuk");
    state.booking = ride;
    state.syncRideMatch();
    ASSERT_TRUE(state.partner);
    EXPECT_EQ(state.partner->subjectId, QStringLiteral("p_tuktuk"));

    state.booking->vehicleId = QStringLiteral("car");
    state.suspendedPartnerIds.set(QStringLiteral("p_car"), true);
    state.syncRideMatch();
    EXPECT_EQ(state.partner->subjectId, QStringLiteral("p_moto"));

    state.booking->kind = BookKind::send;
    state.syncRideMatch();
    EXPECT_FALSE(state.partner);
}

} // namespace

namespace {

// The value passed to onPropose is the one stored in the ask, so its encoded line shows the same
// cents that askFor reports.
TEST_F(Bargain, TheLineSentCarriesTheStoredCents) {
    FareNegotiateModel panel(state, key, 4.55);
    QStringList sent;
    panel.onPropose = [&](double usd, const QString& side) {
        sent.append(PriceLine{QStringLiteral("ask"), usd, side}.encode());
    };
    struct Case {
        const char* typed;
        const char* line;
        double stored;
    };
    // 0.015 and 1.115 round up to cents here but print down with two decimals;
    // Khmer digits read as digits.
    for (const Case& c :
         {Case{"0.015", "ask 0.02 customer", 0.02}, Case{"1.115", "ask 1.12 customer", 1.12},
          Case{"២.៥", "ask 2.50 customer", 2.5}}) {
        ASSERT_TRUE(panel.propose(QString::fromUtf8(c.typed))) << c.typed;
        EXPECT_EQ(sent.last(), QString::fromLatin1(c.line)) << c.typed;
        // DOUBLE_EQ allows for the last-bit difference between the rounded stored value and the
        // decimal literal.
        EXPECT_DOUBLE_EQ(state.askFor(key)->pending->usd, c.stored) << c.typed;
    }
    // Under half a cent would be a bid of $0.00.
    EXPECT_FALSE(panel.propose(QStringLiteral("0.004")));
    // The rejected 0.004 never reached onPropose, so only the three accepted cases were sent.
    EXPECT_EQ(sent.size(), 3);
}

} // namespace
