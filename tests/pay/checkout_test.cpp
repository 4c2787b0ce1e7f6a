/*
 * Tests checkout arithmetic and the records derived from it. Money covers formatting and the sale
 * fee. The Checkout fixture builds a MivoState on a prefs file in a temporary directory and checks
 * carts, bookings, tips, rail choice, re-pricing a booked ride from its proof, the ledger line and
 * the after-payment step. RateCard's registry is reset before and after each test, so no test sees
 * another's cards.
 */
#include "market/catalog.h"
#include "model/state.h"
#include "pay/after_payment.h"
#include "pay/booking_quote.h"
#include "pay/ledger.h"
#include "pay/money.h"
#include "rides/price_trip.h"
#include "rides/rate_card.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace {

class Checkout : public ::testing::Test {
protected:
    void SetUp() override { RateCard::resetRegistry(); }
    void TearDown() override { RateCard::resetRegistry(); }

    // Throws with the id as its message, so an unknown kitchen fails the test instead of being
    // dereferenced as null.
    const Kitchen& kitchen(const char* id) const {
        const Kitchen* k = Catalog::kitchen(QString::fromLatin1(id));
        if (!k)
            throw std::logic_error(id);
        return *k;
    }

    // Two Khmer-curry bowls at 2.50 with the delivery agreed at 0.88.
    void cartOfTwoBowls() {
        // The fare is proposed at the quoted price with 0.88 as the other figure and then allowed;
        // the tests expect deliveryUsd() to be 0.88, not the quote.
        state.qty.set(QStringLiteral("nbc_khmer"), 2);
        const Kitchen& k = kitchen("nom_banh_chok");
        const QString key = state.deliveryFareKey(k);
        state.proposeFare(key, QStringLiteral("driver"),
                          double(state.deliveryQuoteOf(k).cents) / 100, 0.88);
        state.allowFare(key);
    }

    // A ride priced by the card, as the ride tiles book it.
    Booking pricedRide(double amountUsd) const {
        PriceOptions options;
        options.routeMeters = 6500;
        options.traffic = 20;
        options.vehicle = QStringLiteral("car");
        const TripQuote q =
            priceTrip(QStringLiteral("ride"), 11.5564, 104.9282, 11.5564, 104.9282, options);
        Booking b;
        b.kind = BookKind::ride;
        // payableLabel keeps the padding, but the ledger line's "to" is trimmed.
        b.title = QStringLiteral(" Car to Kandal ");
        b.amountUsd = amountUsd;
        b.detail = QStringLiteral("Phnom Penh → Kandal");
        b.vehicleId = q.vehicle;
        b.meters = q.meters;
        b.minutes = q.minutes;
        b.hours = q.hours;
        b.proof = q.proof;
        b.card = q.card;
        return b;
    }

    QTemporaryDir dir;
    // dir is declared first, so it exists before state opens its prefs file and outlives it.
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs"))};
};

TEST(Money, Figures) {
    EXPECT_EQ(moneyUsd(5), QStringLiteral("$5.00"));
    EXPECT_EQ(moneyUsd(0.5), QStringLiteral("$0.50"));
    // The riel figure equals 6.17 × 4100.
    EXPECT_EQ(moneyKhr(6.17), QStringLiteral("៛25297"));
    // Fees agree with 5% rounded to whole cents: 2.53 gives 0.1265 → 0.13, 1.10 gives 0.055 → 0.06
    // and 0.09 gives 0.0045 → 0; zero and negative sales pay none.
    const std::pair<double, double> fees[] = {{2.53, 0.13}, {1.10, 0.06}, {0.09, 0},
                                              {5.88, 0.29}, {0, 0},       {-3, 0}};
    for (const auto& [sale, fee] : fees)
        EXPECT_EQ(saleFeeUsd(sale), fee) << sale;
}

TEST_F(Checkout, CartOfTwoDishesWithDelivery) {
    cartOfTwoBowls();
    EXPECT_TRUE(state.hasPayable());
    EXPECT_TRUE(state.acceptsTip());
    EXPECT_EQ(state.payableLabel(), QStringLiteral("Morning Nom Banh Chok"));
    EXPECT_DOUBLE_EQ(state.deliveryUsd(), 0.88);
    // Sale is 2 × 2.50 + 0.88 = 5.88, fee 0.29, total 6.17; a tip of 1 raises the total but not
    // the fee.
    EXPECT_DOUBLE_EQ(state.saleUsd(), 5.88);
    EXPECT_DOUBLE_EQ(state.feeUsd(), 0.29);
    EXPECT_DOUBLE_EQ(state.totalUsd(), 6.17);
    state.setTip(1);
    EXPECT_DOUBLE_EQ(state.totalUsd(), 7.17);
}

TEST_F(Checkout, DeliveryWithoutBargainIsTheQuote) {
    state.fix = TripFix{11.5696, 104.921};
    state.qty.set(QStringLiteral("amok"), 1);
    const Kitchen& k = kitchen("angkor_khmer");
    // With no fare proposed the quote applies as it is, and its key embeds the route's meters and
    // minutes; the sale is the 4.25 dish plus that delivery.
    const TripQuote quote = state.deliveryQuoteOf(k);
    EXPECT_EQ(quote, priceTrip(QStringLiteral("delivery"), k.lat, k.lng, 11.5696, 104.921));
    EXPECT_EQ(state.deliveryFareKey(k),
              QStringLiteral("delivery:angkor_khmer:%1:%2").arg(quote.meters).arg(quote.minutes));
    EXPECT_DOUBLE_EQ(state.deliveryUsd(), double(quote.cents) / 100);
    EXPECT_DOUBLE_EQ(state.saleUsd(), 4.25 + double(quote.cents) / 100);
}

TEST_F(Checkout, RideWithTip) {
    state.setBooking(pricedRide(4.55));
    state.setTip(0.5);
    EXPECT_EQ(state.payableLabel(), QStringLiteral(" Car to Kandal "));
    // The fee on 4.55 is 0.2275 → 0.23, and the total is 4.55 + 0.23 + 0.5 = 5.28.
    EXPECT_DOUBLE_EQ(state.feeUsd(), 0.23);
    EXPECT_DOUBLE_EQ(state.totalUsd(), 5.28);
}

TEST_F(Checkout, EmptyCheckout) {
    EXPECT_FALSE(state.hasPayable());
    EXPECT_FALSE(state.acceptsTip());
    EXPECT_EQ(state.payableLabel(), QStringLiteral("Mivo"));
    EXPECT_EQ(state.totalUsd(), 0);
}

TEST_F(Checkout, WhoTakesATip) {
    const std::pair<BookKind, const char*> takes[] = {
        {BookKind::ride, "Phnom Penh → Kandal"}, {BookKind::send, "parcel"},
        {BookKind::rent, "rent 2 days"},         {BookKind::rent, "rent self-drive 1 day"},
        {BookKind::goods, "Silk scarf"},
    };
    // Ride, send and ordinary rent take tips; a self-drive rent, told apart only by its detail
    // text, and goods do not, nor does no booking at all.
    const bool expected[] = {true, true, true, false, false};
    for (size_t i = 0; i < std::size(takes); ++i) {
        Booking b;
        b.kind = takes[i].first;
        b.detail = QString::fromUtf8(takes[i].second);
        EXPECT_EQ(MivoState::takesTip(b), expected[i]) << takes[i].second;
    }
    EXPECT_FALSE(MivoState::takesTip(std::nullopt));
}

TEST_F(Checkout, SelfDriveRentalIgnoresAStoredTip) {
    Booking b;
    b.kind = BookKind::rent;
    b.title = QStringLiteral("Car, 1 day");
    b.amountUsd = 30;
    b.detail = QStringLiteral("rent self-drive 1 day");
    state.setBooking(b);
    // Set directly, bypassing setTip; the total is 30 plus the 1.50 fee with the tip ignored, and
    // the ledger records no tip.
    state.tipUsd = 2;
    EXPECT_FALSE(state.acceptsTip());
    EXPECT_DOUBLE_EQ(state.totalUsd(), 31.5);
    EXPECT_EQ(ledgerLineFor(state, QStringLiteral("MIVO1")).at("tipCents"), 0);
}

TEST_F(Checkout, SetTipKeepsWholeCents) {
    const std::pair<double, double> cases[] = {
        {2, 2},  {1.234, 1.23},     {0.004, 0},
        {-1, 0}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [given, stored] : cases) {
        // Each case starts from 9, so a case that left the tip untouched would show; amounts are
        // cut to cents (1.234 → 1.23), and negative or non-finite ones become 0.
        state.tipUsd = 9;
        state.setTip(given);
        EXPECT_EQ(state.tipUsd, stored) << given;
    }
}

TEST_F(Checkout, RailChoice) {
    EXPECT_EQ(state.rail().id, QStringLiteral("aba"));
    state.setRail(QStringLiteral("cash"));
    EXPECT_EQ(state.rail().kind, RailKind::cash);
    // setRail ignores an unknown id. A stored id that is no longer known makes rail() fall back to
    // the default, while railId keeps the stale value.
    state.setRail(QStringLiteral("paypal"));
    EXPECT_EQ(state.railId, QStringLiteral("cash"));
    state.railId = QStringLiteral("gone");
    EXPECT_EQ(state.rail().id, QStringLiteral("aba"));
}

TEST_F(Checkout, BookingQuoteRechecksTheProof) {
    const Booking ride = pricedRide(4.0);
    const auto quote = _bookingQuote(ride);
    ASSERT_TRUE(quote);
    // 455 cents although the booking says 4.00: the price is recomputed from the proof, not taken
    // from amountUsd.
    EXPECT_EQ(quote->cents, 455);
    EXPECT_EQ(_automaticUsd(ride), 4.55);

    Booking sale = ride;
    sale.kind = BookKind::rent;
    sale.detail = QStringLiteral("sale car");
    Booking goods = ride;
    goods.kind = BookKind::goods;
    Booking nowhere = ride;
    nowhere.meters = 0;
    Booking unknownCard = ride;
    unknownCard.card = QStringLiteral("mivo-kh-0");
    Booking tampered = ride;
    tampered.minutes += 1;
    // Each copy changes one thing: a sale-type rent, goods, zero distance, an unknown card, or one
    // extra minute against the proof; none may be quoted.
    for (const Booking& b : {sale, goods, nowhere, unknownCard, tampered})
        EXPECT_FALSE(_bookingQuote(b)) << b.detail.toStdString() << " " << b.meters;
    EXPECT_FALSE(_automaticUsd(goods));

    const std::pair<Booking, std::optional<QString>> kinds[] = {
        {ride, QStringLiteral("ride")},
        {Booking{BookKind::rent, {}, 0, QStringLiteral("rent self-drive")},
         QStringLiteral("rent-self")},
        {Booking{BookKind::rent, {}, 0, QStringLiteral("rent 2 days")}, QStringLiteral("rent")},
        {Booking{BookKind::send}, QStringLiteral("delivery")},
        {sale, std::nullopt},
        {goods, std::nullopt},
    };
    // _quoteKind maps rental detail to rent-self or rent, send to delivery, and gives nothing for
    // sales or goods.
    for (const auto& [b, kind] : kinds)
        EXPECT_EQ(_quoteKind(b), kind) << b.detail.toStdString();
}

TEST_F(Checkout, LedgerLineOfABookingWhenSignedIn) {
    state.setBooking(pricedRide(4.55));
    state.setTip(0.5);
    state.session = Session{QStringLiteral("acct_7"), QStringLiteral("email"),
                            QStringLiteral("Dara"), QStringLiteral("dara"), QStringLiteral("tok")};
    // The exact JSON: from the session account, to the trimmed title, cents from the quote, 23
    // cents fee and 50 cents tip, and the detail as memo.
    EXPECT_EQ(
        dumpJson(ledgerLineFor(state, QStringLiteral("MIVO1214133512A1B2C3D4"))),
        R"({"id":"MIVO1214133512A1B2C3D4","kind":"ride","from":"acct_7","to":"Car to Kandal",)"
        R"("cents":455,"feeCents":23,"tipCents":50,"memo":"Phnom Penh → Kandal"})");
}

TEST_F(Checkout, LedgerLineOfACartAsGuest) {
    cartOfTwoBowls();
    const Json line = ledgerLineFor(state, QStringLiteral("MIVO2"));
    EXPECT_EQ(line.at("kind"), "cart");
    EXPECT_EQ(line.at("to"), "Morning Nom Banh Chok");
    // A guest is identified by guestId and a cart has an empty memo; further down, a blank title
    // makes "to" fall back to "mivo".
    EXPECT_EQ(toQ(line.at("from").get<std::string>()), state.guestId);
    EXPECT_EQ(line.at("cents"), 588);
    EXPECT_EQ(line.at("feeCents"), 29);
    EXPECT_EQ(line.at("memo"), "");

    state.clearCart();
    Booking untitled;
    untitled.kind = BookKind::goods;
    untitled.title = QStringLiteral("  ");
    state.setBooking(untitled);
    EXPECT_EQ(ledgerLineFor(state, QStringLiteral("MIVO3")).at("to"), "mivo");
}

TEST_F(Checkout, TipPromptAndClearing) {
    AfterPayment after(state);
    EXPECT_FALSE(after.asksForTip());
    state.setBooking(pricedRide(4.55));
    state.setRail(QStringLiteral("cash"));
    state.setNote(QStringLiteral("gate 3"));
    EXPECT_TRUE(after.asksForTip());
    // While a tip is asked for, only an accepted prompt rebuilds; once a tip is set, the prompt is
    // no longer asked and rebuilding happens either way.
    EXPECT_FALSE(after.rebuildsAfterPrompt(false));
    EXPECT_TRUE(after.rebuildsAfterPrompt(true));
    state.setTip(2);
    EXPECT_FALSE(after.asksForTip());
    EXPECT_TRUE(after.rebuildsAfterPrompt(false));

    after.finish();
    EXPECT_FALSE(state.hasPayable());
    EXPECT_EQ(state.tipUsd, 0);
    EXPECT_EQ(state.note, QString());
    EXPECT_EQ(state.railId, QStringLiteral("aba"));
}

} // namespace
