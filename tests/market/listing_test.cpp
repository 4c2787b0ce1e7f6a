/*
 * Tests the supply side of MivoState: vehicle sale listings, vehicle and business sign-ups, the
 * listed-price table and the localized words for listing error codes. The Listings fixture zeroes
 * the supply pause, so the coroutines listVehicle and openBusiness finish at once under
 * QCoro::waitFor. Its sell helper wraps listSale with defaults that pass every check, so each case
 * changes only the argument it targets. Failures come back as error codes, either as listSale's
 * return value or in supplyError, and leave the stored lists as they were.
 */
#include "market/listing_words.h"
#include "market/rental_booking.h"
#include "store_fixture.h"

#include <QCoroTask>

namespace {

class Listings : public MarketStore {
protected:
    // A zero pause lets the awaited supply calls complete without a real wait.
    // SupplyIsBusyDuringThePause sets its own pause.
    Listings() { state.supplyPauseMs = 0; }

    // Defaults pass every sale check: owner set, phone 012 345 678 and id 12-34-56 accepted by the
    // seller check, and a note that contains Khmer script.
    std::optional<QString> sell(const QString& kind, const QString& title = QStringLiteral("Dream"),
                                double usd = 900, bool owner = true,
                                const QString& phone = QStringLiteral("012 345 678"),
                                const QString& id = QStringLiteral("12-34-56"),
                                const QString& note = QStringLiteral("ម៉ូតូល្អ")) {
        // listSale takes its arguments in a different order from sell: kind, note, owner, id,
        // seller name, price, phone, title.
        return state.listSale(kind, note, owner, id, QStringLiteral("Dara"), usd, phone, title);
    }
};

// Each case departs from the defaults in the order the checks run. First come an unknown kind
// (Moto-bike) and boat, whose bad kind is reported before its empty title, then a blank title and
// a price under a cent. A zero price is reported before the missing owner. Last come the owner,
// the short phone, the short id and the English-only note.
TEST_F(Listings, SaleChecksRunInOrder) {
    struct Case {
        std::optional<QString> got;
        const char* want;
    };
    const Case cases[] = {
        {sell(QStringLiteral("Moto-bike")), "sale_kind"},
        {sell(QStringLiteral("boat"), QString()), "sale_kind"},
        {sell(QStringLiteral("car"), QStringLiteral("  ")), "sale_invalid"},
        {sell(QStringLiteral("car"), QStringLiteral("Camry"), 0.004), "sale_invalid"},
        {sell(QStringLiteral("car"), QStringLiteral("Camry"), 0, false), "sale_invalid"},
        {sell(QStringLiteral("car"), QStringLiteral("Camry"), 900, false), "owner_required"},
        {sell(QStringLiteral("car"), QStringLiteral("Camry"), 900, true, QStringLiteral("0123456")),
         "seller_kyc"},
        {sell(QStringLiteral("car"), QStringLiteral("Camry"), 900, true,
              QStringLiteral("012 345 678"), QStringLiteral("12345")),
         "seller_kyc"},
        {sell(QStringLiteral("car"), QStringLiteral("Camry"), 900, true,
              QStringLiteral("012 345 678"), QStringLiteral("12-34-56"), QStringLiteral("Good")),
         "item_khmer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromLatin1(c.want));
    // No failing call stores a sale or emits a change.
    EXPECT_TRUE(state.sales.empty());
    EXPECT_EQ(notified, 0);
}

// Tuk_Tuk maps to tuktuk, the title is trimmed, 2500.004 is stored as 2500, and the position comes
// from state.fix.
TEST_F(Listings, SaleIsStoredTrimmedWithTheMappedKindAndTheSmallestFreeNumber) {
    state.fix = TripFix{13.36, 103.86};
    ASSERT_EQ(sell(QStringLiteral("Tuk_Tuk"), QStringLiteral(" Bajaj "), 2500.004), std::nullopt);
    const VehicleSale& s = state.sales.back();
    EXPECT_EQ(s.id, QStringLiteral("sale_1"));
    EXPECT_EQ(s.kind, QStringLiteral("tuktuk"));
    EXPECT_EQ(s.title, QStringLiteral("Bajaj"));
    EXPECT_DOUBLE_EQ(s.usd, 2500);
    EXPECT_EQ(s.sellerPhone, QStringLiteral("012 345 678"));
    EXPECT_EQ(s.latitude, 13.36);
    EXPECT_EQ(s.longitude, 103.86);

    // With sale_1 and sale_2 stored, removing sale_1 frees number 1, so the next sale reuses it
    // rather than taking sale_3.
    ASSERT_EQ(sell(QStringLiteral("moto")), std::nullopt);
    state.removeSale(QStringLiteral("sale_1"));
    ASSERT_EQ(sell(QStringLiteral("car")), std::nullopt);
    EXPECT_EQ(state.sales.back().id, QStringLiteral("sale_1"));
    // Three stored sales plus one removal give four notifications.
    EXPECT_EQ(notified, 4);

    // An unknown id changes nothing and emits no signal.
    state.removeSale(QStringLiteral("sale_9"));
    EXPECT_EQ(notified, 4);
    state.removeSale(state.sales.front().id);
    EXPECT_EQ(state.sales.size(), 1u);
}

TEST_F(Listings, ListVehicle) {
    // These calls report errors through supplyError rather than a return value: a blank kind gives
    // vehicle_invalid, and a missing owner gives owner_required.
    QCoro::waitFor(state.listVehicle(QStringLiteral("  "), QString(), true, false));
    EXPECT_EQ(state.supplyError, QStringLiteral("vehicle_invalid"));
    QCoro::waitFor(state.listVehicle(QStringLiteral("car"), QString(), false, false));
    EXPECT_EQ(state.supplyError, QStringLiteral("owner_required"));
    EXPECT_TRUE(state.vehicles.empty());

    // Three placeholder vehicles come before the new one, which the test expects to be v_4. Kind
    // and note are stored trimmed, and the position falls back to kDefaultFix when no fix is set.
    state.vehicles.resize(3);
    notified = 0;
    QCoro::waitFor(state.listVehicle(QStringLiteral(" Van "), QStringLiteral(" ok "), true, true));
    // A successful listing notifies twice and ends with no error and supplyBusy cleared.
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(state.supplyError);
    EXPECT_FALSE(state.supplyBusy);
    const ListedVehicle& v = state.vehicles.back();
    EXPECT_EQ(v.id, QStringLiteral("v_4"));
    EXPECT_EQ(v.kind, QStringLiteral("Van"));
    EXPECT_EQ(v.note, QStringLiteral("ok"));
    EXPECT_TRUE(v.withDriver);
    EXPECT_TRUE(v.owner);
    EXPECT_FALSE(v.autonomous);
    EXPECT_EQ(v.latitude, kDefaultFix.lat);
}

TEST_F(Listings, OpenBusiness) {
    // A blank name gives business_invalid. A name with only a three-digit seller id then gives
    // seller_kyc.
    QCoro::waitFor(state.openBusiness(QStringLiteral("shop"), QStringLiteral(" "), QString(),
                                      QString(), QString(), QString()));
    EXPECT_EQ(state.supplyError, QStringLiteral("business_invalid"));
    QCoro::waitFor(state.openBusiness(QStringLiteral("shop"), QStringLiteral("Sokha"), QString(),
                                      QStringLiteral("123"), QStringLiteral("Sokha"),
                                      QStringLiteral("012345678")));
    EXPECT_EQ(state.supplyError, QStringLiteral("seller_kyc"));

    // All six fields are stored trimmed, the city is taken from state.cityId, and the hours
    // default to 8 to 21.
    state.cityId = QStringLiteral("kampot");
    QCoro::waitFor(state.openBusiness(QStringLiteral(" shop "), QStringLiteral(" Sokha Mart "),
                                      QStringLiteral(" near "), QStringLiteral(" 123456 "),
                                      QStringLiteral(" Sokha "), QStringLiteral(" 012345678 ")));
    EXPECT_FALSE(state.supplyError);
    ASSERT_EQ(state.businesses.size(), 1u);
    const BusinessListing& b = state.businesses.back();
    EXPECT_EQ(b.id, QStringLiteral("b_1"));
    EXPECT_EQ(b.kind, QStringLiteral("shop"));
    EXPECT_EQ(b.name, QStringLiteral("Sokha Mart"));
    EXPECT_EQ(b.cityId, QStringLiteral("kampot"));
    EXPECT_EQ(b.note, QStringLiteral("near"));
    EXPECT_EQ(b.openHour, 8);
    EXPECT_EQ(b.closeHour, 21);
    EXPECT_EQ(b.sellerId, QStringLiteral("123456"));
    EXPECT_EQ(b.sellerPhone, QStringLiteral("012345678"));
}

// With a nonzero pause the task is still suspended when the call returns, so supplyBusy stays true
// until waitFor drives the task to its end.
TEST_F(Listings, SupplyIsBusyDuringThePause) {
    state.supplyPauseMs = 5;
    auto task = state.listVehicle(QStringLiteral("car"), QString(), true, false);
    EXPECT_TRUE(state.supplyBusy);
    QCoro::waitFor(task);
    EXPECT_FALSE(state.supplyBusy);
}

// An error that is already empty emits nothing, while a set one is cleared with exactly one
// signal.
TEST_F(Listings, ClearSupplyErrorNotifiesOnlyWhenSet) {
    state.clearSupplyError();
    EXPECT_EQ(notified, 0);
    state.supplyError = QStringLiteral("seller_kyc");
    state.clearSupplyError();
    EXPECT_FALSE(state.supplyError);
    EXPECT_EQ(notified, 1);
}

// Each row gives a kind text, the price listedPrice reads for it and the offer id listedOfferId
// maps it to. Kinds outside the table, boat and Moto-bike, fall to 100 and keep their lower-cased
// text as the id.
TEST(ListedPrice, FollowsTheVehicleTable) {
    // A kind the sale rules read as one of the market's vehicles is that
    // vehicle, as a sale's kind is: blanks, "-" and "_" do not count.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"Car", 12000, "car"},          {"6-person car", 1200, "van6"},
        {"remorque", 720, "remorque"},  {"boat", 100, "boat"},
        {" car", 12000, "car"},         {"Tuk-tuk", 2500, "tuktuk"},
        {"moto", 900, "motorcycle"},    {"Motorbike", 900, "motorcycle"},
        {"Moto-bike", 100, "moto-bike"}};
    for (const auto& [kind, usd, offer] : cases) {
        ListedVehicle v;
        v.kind = QString::fromLatin1(kind);
        EXPECT_DOUBLE_EQ(MivoState::listedPrice(v), usd) << kind;
        EXPECT_EQ(listedOfferId(v), QString::fromLatin1(offer)) << kind;
    }
}

// Error codes and kind ids turn into sentences for the given locale. A kind with no label, such as
// boat, comes back as its id.
TEST(ListingWords, CodesBecomeSentences) {
    const AppLocalizations& en = AppLocalizations::of(LocaleCode::en);
    const AppLocalizations& km = AppLocalizations::of(LocaleCode::km);
    EXPECT_EQ(ListingWords::_saleError(en, QStringLiteral("sale_kind")),
              QStringLiteral("Choose a motorcycle, car, tuk-tuk, or remorque."));
    EXPECT_EQ(ListingWords::_saleError(km, QStringLiteral("seller_kyc")),
              QStringLiteral("បញ្ចូលឈ្មោះ ទូរស័ព្ទ និងលេខអត្តសញ្ញាណអ្នកលក់។"));
    EXPECT_EQ(ListingWords::_saleError(en, QStringLiteral("sale_invalid")),
              QStringLiteral("Name the vehicle and enter a price."));
    EXPECT_EQ(ListingWords::_vehicleError(km, QStringLiteral("owner_required")),
              QStringLiteral("បញ្ជាក់ថាអ្នកជាម្ចាស់យាន។"));
    EXPECT_EQ(ListingWords::_vehicleError(en, QStringLiteral("vehicle_invalid")),
              QStringLiteral("Enter a vehicle kind."));
    EXPECT_EQ(ListingWords::_businessError(en, QStringLiteral("business_invalid")),
              QStringLiteral("Enter a kind and a name."));
    EXPECT_EQ(ListingWords::_itemError(en, QStringLiteral("item_khmer")),
              QStringLiteral("Product information must include Khmer."));
    EXPECT_EQ(ListingWords::_itemError(km, QStringLiteral("item_invalid")),
              QStringLiteral("បន្ថែមរូប ការពិពណ៌នាខ្លី និងតម្លៃ។"));
    EXPECT_EQ(ListingWords::_kindLabel(en, QStringLiteral("tuktuk")), QStringLiteral("Tuk-tuk"));
    EXPECT_EQ(ListingWords::_kindLabel(km, QStringLiteral("remorque")), QStringLiteral("រ៉ឺម៉ក"));
    EXPECT_EQ(ListingWords::_kindLabel(km, QStringLiteral("boat")), QStringLiteral("boat"));
}

} // namespace
