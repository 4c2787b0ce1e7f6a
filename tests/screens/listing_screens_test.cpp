/*
 * Drives the seller-side market screens in a ScreenRig window. It covers the business and vehicle
 * forms, which save through a busy supply step, the vehicle sale form with its price reader and
 * its field errors in a fixed order, and the sale list with radius, kind filter, remove and buy.
 * ListingRig sets the English locale and a 1 ms supply pause. Its helpers open a form and let its
 * first frame pass, type into fields by object name, wait out supplyBusy, and check that an error
 * line sits directly below the field it names. Error texts are compared as shown, so a locale
 * switch must re-render them.
 */
#include "app/ui/switch_button.h"
#include "market/ui/list_vehicle_screen.h"
#include "market/ui/open_business_screen.h"
#include "market/ui/sell_vehicle_screen.h"
#include "market/ui/vehicle_sale_screen.h"
#include "screens/screen_rig.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct ListingRig : ScreenRig {
    ListingRig() {
        state.locale = QStringLiteral("en");
        // Keeps each supply step to a millisecond so the waits below end quickly; the tests still
        // expect the busy state to be set right after a click.
        state.supplyPauseMs = 1;
    }
    // The form's first frame has passed.
    template <typename Screen> Screen* openForm() {
        Screen* screen = open<Screen>();
        // Runs pending events once, so work the screen queues on opening, such as the seller
        // prefill or clearing an old error, has happened before the test looks.
        QCoreApplication::processEvents();
        return screen;
    }
    void type(const char* id, const QString& text) {
        QLineEdit* field = find<QLineEdit>(id);
        // ASSERT returns from this helper only, so a missing field is reported with its id and the
        // typing is skipped.
        ASSERT_NE(field, nullptr) << id;
        field->setText(text);
    }
    void waitWhileBusy() {
        // The spy exists before the loop checks supplyBusy, so a change emitted between the check
        // and wait() is not lost; a wait that times out fails the test and leaves the helper.
        QSignalSpy spy(&state, &MivoState::changed);
        while (state.supplyBusy)
            ASSERT_TRUE(spy.wait());
    }
    // Whether the error line `error` stands right under `id`'s widget (or the
    // field box that holds it) in their column.
    bool under(const char* error, const char* id) {
        QWidget* line = find(error);
        // The column is the layout of the widget holding the error line. The field is walked up
        // through its parents until one is an item of that column, since a field may sit inside a
        // box. A field at index 3 with the error at index 4 gives true; a field outside the column
        // walks to null and gives false.
        QLayout* column = line->parentWidget()->layout();
        QWidget* w = find(id);
        while (w && column->indexOf(w) < 0)
            w = w->parentWidget();
        return w && column->indexOf(line) == column->indexOf(w) + 1;
    }
    // Builds a listed sale whose title is "Honda " plus the id, priced at 900 dollars with a Khmer
    // note; passing another latitude moves it away from the others, as sale_3 does below.
    VehicleSale sale(const char* id, const char* kind, double lat = 11.5564) {
        VehicleSale s;
        s.id = QString::fromLatin1(id);
        s.kind = QString::fromLatin1(kind);
        s.title = QStringLiteral("Honda ") + s.id;
        s.note = QStringLiteral("ម៉ូតូ");
        s.usd = 900;
        s.sellerName = QStringLiteral("Sok");
        s.sellerPhone = QStringLiteral("012 345 678");
        s.latitude = lat;
        return s;
    }
};

} // namespace

TEST(ListingScreens, OpeningTheBusinessFormPrefillsTheSellerAndClearsAnOldError) {
    ListingRig rig;
    rig.state.keyName = QStringLiteral("Dara");
    rig.state.supplyError = QStringLiteral("seller_kyc");
    rig.openForm<OpenBusinessScreen>();
    EXPECT_EQ(rig.find<QLineEdit>("seller_name")->text(), QStringLiteral("Dara"));
    EXPECT_FALSE(rig.state.supplyError);
    EXPECT_FALSE(rig.shown("supply_error"));

    // A second rig types a name before the screen is pushed and shown; the later prefill from
    // keyName must leave that text in place.
    ListingRig typed;
    typed.state.keyName = QStringLiteral("Dara");
    auto* screen = new OpenBusinessScreen(typed.state, typed.nav);
    screen->findChild<QLineEdit*>(QStringLiteral("seller_name"))->setText(QStringLiteral("Sok"));
    typed.nav->push(screen);
    typed.window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(typed.find<QLineEdit>("seller_name")->text(), QStringLiteral("Sok"));
}

TEST(ListingScreens, OneTapOpensAShopNamedAfterTheSellerWhileTheFormShowsItIsBusy) {
    ListingRig rig;
    rig.openForm<OpenBusinessScreen>();
    // The checks below expect surrounding spaces trimmed from the saved shop name and Khmer digits
    // accepted in the phone.
    rig.type("seller_name", QStringLiteral("  Sok  "));
    rig.type("seller_phone", QStringLiteral("០១២ ៣៤៥ ៦៧៨"));
    rig.type("seller_id", QStringLiteral("123456"));
    rig.click("open_shop_now");
    // While the supply step runs, both submit buttons are disabled and the busy line is shown.
    EXPECT_TRUE(rig.shown("supply_busy"));
    EXPECT_FALSE(rig.find("open_shop_now")->isEnabled());
    EXPECT_FALSE(rig.find("save_business")->isEnabled());
    // Success pops the form back to the root screen; the shop gets the kind "shop" and the trimmed
    // seller name.
    rig.waitForDepth(1);
    ASSERT_EQ(rig.state.businesses.size(), 1u);
    EXPECT_EQ(rig.state.businesses[0].kind, QStringLiteral("shop"));
    EXPECT_EQ(rig.state.businesses[0].name, QStringLiteral("Sok"));
}

TEST(ListingScreens, BusinessErrorsStandUnderTheFieldsTheyAreAbout) {
    ListingRig rig;
    rig.openForm<OpenBusinessScreen>();
    // With every field empty the shop button fails on the seller fields. The error sits under
    // seller_id, the last of them, and the form stays open at depth 2.
    rig.click("open_shop_now");
    rig.waitWhileBusy();
    EXPECT_TRUE(rig.state.businesses.empty());
    EXPECT_EQ(rig.nav->depth(), 2);
    EXPECT_EQ(rig.textOf("supply_error"),
              QStringLiteral("Enter the seller name, phone, and ID number."));
    EXPECT_TRUE(rig.under("supply_error", "seller_id"));

    // The business save checks its own kind and name, so the same error line moves under
    // business_name.
    rig.click("save_business");
    rig.waitWhileBusy();
    EXPECT_EQ(rig.textOf("supply_error"), QStringLiteral("Enter a kind and a name."));
    EXPECT_TRUE(rig.under("supply_error", "business_name"));
    // The shown error follows the locale without another save, so it is rebuilt from state when
    // the locale changes.
    rig.state.toggleLocale();
    EXPECT_EQ(rig.textOf("supply_error"), QStringLiteral("បញ្ចូលប្រភេទ និងឈ្មោះ។"));

    // A kind chip writes its kind into the business_kind field.
    rig.click("kind_pharmacy");
    EXPECT_EQ(rig.find<QLineEdit>("business_kind")->text(), QStringLiteral("pharmacy"));
}

TEST(ListingScreens, AVehicleNeedsItsOwnerThenClosesTheForm) {
    ListingRig rig;
    rig.openForm<ListVehicleScreen>();
    rig.click("kind_boat");
    // A kind is chosen but ownership is not confirmed. Save goes busy and disabled, then reports
    // the owner error under the owner checkbox and becomes clickable again.
    rig.click("save_vehicle");
    EXPECT_FALSE(rig.find("save_vehicle")->isEnabled());
    EXPECT_TRUE(rig.shown("supply_busy"));
    rig.waitWhileBusy();
    EXPECT_EQ(rig.textOf("supply_error"), QStringLiteral("Confirm that you own the vehicle."));
    EXPECT_TRUE(rig.under("supply_error", "vehicle_owner"));
    EXPECT_TRUE(rig.find("save_vehicle")->isEnabled());

    rig.click("vehicle_owner");
    // "With a driver" is a switch, on at first.
    auto* withDriver = rig.find<SwitchButton>("with_driver");
    ASSERT_NE(withDriver, nullptr);
    EXPECT_TRUE(withDriver->isChecked());
    // Turning the switch off must reach the saved vehicle as withDriver false.
    rig.click("with_driver");
    rig.click("save_vehicle");
    rig.waitForDepth(1);
    ASSERT_EQ(rig.state.vehicles.size(), 1u);
    EXPECT_EQ(rig.state.vehicles[0].kind, QStringLiteral("boat"));
    EXPECT_FALSE(rig.state.vehicles[0].withDriver);
}

TEST(ListingScreens, TheSaleFormSaysWhatIsMissingNextToIt) {
    ListingRig rig;
    rig.openForm<SellVehicleScreen>();
    // Motorcycle is the preselected sale kind.
    EXPECT_TRUE(rig.find<QPushButton>("sale_kind_motorcycle")->isChecked());
    struct Step {
        const char* field;
        const char* text;
        const char* error;
        const char* under;
    };
    // Each step fills one more thing; the error moves on to the next gap.
    for (const Step& s : {
             // The checks run in this order: price, ownership, seller name, phone and ID, then a
             // Khmer note. A price with a space between Khmer digits is refused, while the same
             // digits without it pass.
             Step{"sale_title", "Honda ADV 350",
                  "Enter a price in dollars, such as 900 or $12,000.", "sale_price"},
             Step{"sale_price", "១ ២០០", "Enter a price in dollars, such as 900 or $12,000.",
                  "sale_price"},
             Step{"sale_price", "១២០០", "Confirm that you own the vehicle.", "sale_owner"},
             Step{"sale_seller_name", "Sok", "Enter the seller name, phone, and ID number.",
                  "sale_seller_id"},
             Step{"sale_seller_phone", "012 345 678",
                  "Enter the seller name, phone, and ID number.", "sale_seller_id"},
             Step{"sale_seller_id", "១២៣៤៥៦", "Product information must include Khmer.",
                  "sale_note"},
         }) {
        rig.type(s.field, QString::fromUtf8(s.text));
        // The owner box is ticked on the seller-name step, so the owner error from the step before
        // gives way to the seller error.
        if (QString::fromLatin1(s.field) == QLatin1String("sale_seller_name"))
            rig.find<QCheckBox>("sale_owner")->setChecked(true);
        rig.click("save_sale");
        EXPECT_EQ(rig.textOf("sale_error"), QString::fromUtf8(s.error)) << s.field;
        EXPECT_TRUE(rig.under("sale_error", s.under)) << s.field;
    }
    // After the last step only the note is wrong. A Khmer note completes the form, and the save
    // needs no wait: the form is already gone right after the click.
    rig.click("sale_kind_car");
    rig.type("sale_note", QStringLiteral("ឡាន"));
    rig.click("save_sale");
    EXPECT_EQ(rig.nav->depth(), 1);
    ASSERT_EQ(rig.state.sales.size(), 1u);
    EXPECT_EQ(rig.state.sales[0].kind, QStringLiteral("car"));
    // 1200 comes from the Khmer digits typed in the third step.
    EXPECT_DOUBLE_EQ(rig.state.sales[0].usd, 1200);
}

TEST(ListingScreens, TheSaleFormReadsPricesAsPeopleTypeThem) {
    // Accepted: commas in groups of three, a leading $ with or without a space, a decimal part,
    // Khmer digits and outer spaces. Refused: misgrouped commas (12,00, 1,2000, ,120), letters,
    // negatives, a bare $, empty, zero and a comma used as the decimal point.
    const struct {
        const char* typed;
        double usd; // 0: refused, with the price's words under the price
    } cases[] = {
        {"12,000", 12000}, {"$900", 900},     {"$ 1,250.50", 1250.5},
        {"១២,០០០", 12000}, {"  4500 ", 4500}, {"12,00", 0},
        {"1,2000", 0},     {",120", 0},       {"abc", 0},
        {"-5", 0},         {"$", 0},          {"", 0},
        {"0", 0},          {"12.000,50", 0},
    };
    for (const auto& c : cases) {
        // A fresh rig per case, so a sale saved by one case cannot make the next look accepted;
        // every other field is valid, leaving the price as the only possible error.
        ListingRig rig;
        rig.openForm<SellVehicleScreen>();
        rig.type("sale_title", QStringLiteral("Honda ADV 350"));
        rig.type("sale_note", QStringLiteral("ម៉ូតូ"));
        rig.find<QCheckBox>("sale_owner")->setChecked(true);
        rig.type("sale_seller_name", QStringLiteral("Sok"));
        rig.type("sale_seller_phone", QStringLiteral("012 345 678"));
        rig.type("sale_seller_id", QStringLiteral("123456"));
        rig.type("sale_price", QString::fromUtf8(c.typed));
        rig.click("save_sale");
        if (c.usd > 0) {
            ASSERT_EQ(rig.state.sales.size(), 1u) << c.typed;
            EXPECT_DOUBLE_EQ(rig.state.sales[0].usd, c.usd) << c.typed;
        } else {
            EXPECT_TRUE(rig.state.sales.empty()) << c.typed;
            EXPECT_EQ(rig.textOf("sale_error"),
                      QStringLiteral("Enter a price in dollars, such as 900 or $12,000."))
                << c.typed;
            EXPECT_TRUE(rig.under("sale_error", "sale_price")) << c.typed;
        }
    }
}

TEST(ListingScreens, TheSaleListFollowsRadiusAndFilterAndBuysOrRemoves) {
    ListingRig rig;
    // sale_3 lies about 1.8 degrees of latitude, some 200 km, north of the other two, so the 12.6
    // km radius hides it.
    rig.state.sales = {rig.sale("sale_1", "motorcycle"), rig.sale("sale_2", "car"),
                       rig.sale("sale_3", "car", 13.36)};
    rig.state.radiusKm = 12.6;
    rig.open<VehicleSaleScreen>();
    // The label rounds 12.6 to 13 km; a radius of 101 is shown as the whole country and lets
    // sale_3 in.
    EXPECT_EQ(rig.textOf("sale_radius"), QStringLiteral("13 km"));
    EXPECT_TRUE(rig.find("sale_sale_1"));
    EXPECT_FALSE(rig.find("sale_sale_3"));
    rig.state.setRadius(101);
    EXPECT_EQ(rig.textOf("sale_radius"), QStringLiteral("All of Cambodia"));
    EXPECT_TRUE(rig.find("sale_sale_3"));

    rig.click("sale_filter_car");
    EXPECT_FALSE(rig.find("sale_sale_1"));
    EXPECT_TRUE(rig.find("sale_sale_2"));
    rig.click("sale_filter_all");
    EXPECT_TRUE(rig.find("sale_sale_1"));

    // Removing sale_2 drops its row; with no remorque sales the empty line shows.
    rig.click("remove_sale_2");
    EXPECT_FALSE(rig.find("sale_sale_2"));
    rig.click("sale_filter_remorque");
    EXPECT_TRUE(rig.shown("no_sales"));
    rig.click("sale_filter_all");

    // Buying pushes the pay screen at depth 3 with a goods booking: title and price come from the
    // sale, and its kind is both detail and vehicleId.
    rig.click("buy_sale_1");
    EXPECT_EQ(rig.nav->depth(), 3);
    ASSERT_TRUE(rig.state.booking);
    EXPECT_EQ(rig.state.booking->kind, BookKind::goods);
    EXPECT_EQ(rig.state.booking->title, QStringLiteral("Honda sale_1"));
    EXPECT_DOUBLE_EQ(rig.state.booking->amountUsd, 900);
    EXPECT_EQ(rig.state.booking->detail, QStringLiteral("motorcycle"));
    EXPECT_EQ(rig.state.booking->vehicleId, QStringLiteral("motorcycle"));
}
