/*
 * Drives the home screen inside a Navigator. Before each test the fixture shows a 1024 by 720
 * navigator, pushes a HomeScreen over a state whose prefs live in a temporary directory, and waits
 * for the first load. Tests find widgets by object name under the top page, change the state's
 * radius, locale, city, businesses or driving flag, and check labels, the visible kitchen tiles,
 * accessibility names, and the page each click pushes. The screen starts in Khmer, and english()
 * switches it once when needed. The last tests exercise _radiusText, _initial and a DeskHome given
 * a failed load.
 */
#include "app/ui/navigator.h"
#include "home/desk_text.h"
#include "home/ui/desk_home.h"
#include "home/ui/door.h"
#include "home/ui/home_screen.h"
#include "model/state.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class DeskTest : public ::testing::Test {
protected:
    // Waiting for loadFinished means every test starts with the kitchen list loaded. The ASSERT
    // stops the test if the signal never arrives.
    void SetUp() override {
        nav.resize(1024, 720);
        nav.show();
        home = new HomeScreen(state, std::chrono::milliseconds(1));
        nav.push(home);
        QSignalSpy done(home, &HomeScreen::loadFinished);
        ASSERT_TRUE(done.wait());
    }

    // The search runs only under the navigator's top page, so after a push it looks inside the new
    // page. A missing child records a failure and returns null, and helpers such as text()
    // dereference that result directly.
    template <typename T = QWidget> T* find(const QString& name) const {
        T* w = nav.top()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    // toggleLocale flips the language, so calling it only while in Khmer lets english() be called
    // repeatedly with the same result.
    void english() {
        if (state.lang() == LocaleCode::km)
            state.toggleLocale();
    }
    // Ids of the kitchens the list shows, in order.
    QStringList kitchens() const {
        // A frame counts only if its name starts with kitchen_ and its card property is true.
        // mid(8) strips the eight-character prefix, so kitchen_nom_banh_chok yields nom_banh_chok.
        QStringList ids;
        for (QFrame* tile : home->findChildren<QFrame*>())
            if (tile->objectName().startsWith(QStringLiteral("kitchen_")) &&
                tile->property("card").toBool())
                ids << tile->objectName().mid(8);
        return ids;
    }
    void search(const QString& q) { find<QLineEdit>(QStringLiteral("desk_search"))->setText(q); }
    // The title of the top route's bar: a titled page or a real screen.
    QString pageTitle() const {
        // A page with no title_text label gives an empty string instead of failing.
        auto* title = nav.top()->findChild<QLabel*>(QStringLiteral("title_text"));
        return title ? title->text() : QString();
    }

    // Members initialise in declaration order, so the temporary directory exists before the state
    // builds its prefs path inside it.
    QTemporaryDir dir;
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs"))};
    Navigator nav;
    HomeScreen* home = nullptr;
};

TEST_F(DeskTest, RadiusTextFollowsTheStore) {
    struct Case {
        double km;
        const char* en;
        const char* khmer;
    };
    // Radii above 100 read as the whole country, and fractional radii round, so 10.5 shows 11. The
    // on-screen label must match the Khmer text because the screen is still in Khmer.
    for (const Case& c :
         {Case{101, "All of Cambodia", "ទូទាំងកម្ពុជា"}, Case{150, "All of Cambodia", "ទូទាំងកម្ពុជា"},
          Case{10.5, "11 km", "11 គីឡូម៉ែត្រ"}, Case{10, "10 km", "10 គីឡូម៉ែត្រ"},
          Case{1, "1 km", "1 គីឡូម៉ែត្រ"}}) {
        state.setRadius(c.km);
        EXPECT_EQ(_radiusText(LocaleCode::en, state), QString::fromUtf8(c.en)) << c.km;
        EXPECT_EQ(_radiusText(LocaleCode::km, state), QString::fromUtf8(c.khmer)) << c.km;
        EXPECT_EQ(text(QStringLiteral("search_radius")), QString::fromUtf8(c.khmer)) << c.km;
    }
    // The slider's range starts at 1, and a radius of 101 pins the slider at its maximum.
    state.setRadius(101);
    auto* slider = find<QSlider>(QStringLiteral("radius_slider"));
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(slider->minimum(), 1);
}

TEST_F(DeskTest, SliderSetsTheRadius) {
    // Moving the slider writes the radius back to the state, and the label follows once the
    // language is English.
    find<QSlider>(QStringLiteral("radius_slider"))->setValue(37);
    EXPECT_DOUBLE_EQ(state.radiusKm, 37);
    english();
    EXPECT_EQ(text(QStringLiteral("search_radius")), QStringLiteral("37 km"));
}

TEST_F(DeskTest, QueryIgnoresCapitalsAndBlanks) {
    // Widening to 101 first shows all five kitchens, with nom_banh_chok listed first. Padding and
    // capitals around the same query must then give exactly the same narrower list.
    state.setRadius(101);
    const QStringList all = kitchens();
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.front(), QStringLiteral("nom_banh_chok"));
    search(QStringLiteral("nom banh"));
    const QStringList plain = kitchens();
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_LT(plain.size(), all.size());
    search(QStringLiteral("  NOM Banh  "));
    EXPECT_EQ(kitchens(), plain);
}

TEST_F(DeskTest, KitchenOutsideTheRadiusStaysHiddenWhenItMatches) {
    english();
    // "angkor" matches a kitchen that lies outside the starting radius. The list is therefore
    // empty and shows the no-match notice with its radius hint, and widening to 101 lists only
    // angkor_khmer.
    search(QStringLiteral("angkor"));
    EXPECT_TRUE(kitchens().isEmpty());
    EXPECT_EQ(find<QWidget>(QStringLiteral("kitchens_none"))
                  ->findChild<QLabel*>(QStringLiteral("notice_text"))
                  ->text(),
              QStringLiteral("Nothing matches"));
    EXPECT_EQ(text(QStringLiteral("kitchens_none_hint")),
              QStringLiteral("Nothing in this radius. Increase the kilometres."));
    state.setRadius(101);
    EXPECT_EQ(kitchens(), QStringList{QStringLiteral("angkor_khmer")});
}

TEST_F(DeskTest, CityMenuDeliversToTheChosenCity) {
    // The combo starts on the phnom_penh entry among 25 cities.
    auto* combo = find<QComboBox>(QStringLiteral("deliver_to"));
    EXPECT_EQ(combo->count(), 25);
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("phnom_penh"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("ភ្នំពេញ"));
    const int siemReap = combo->findData(QStringLiteral("siem_reap"));
    ASSERT_GE(siemReap, 0);
    combo->setCurrentIndex(siemReap);
    // The test emits activated itself, because setCurrentIndex alone does not emit it. Choosing
    // the city sets cityId and a location fix and brings angkor_khmer into the list.
    emit combo->activated(siemReap);
    EXPECT_EQ(state.cityId, QStringLiteral("siem_reap"));
    ASSERT_TRUE(state.fix.has_value());
    EXPECT_TRUE(kitchens().contains(QStringLiteral("angkor_khmer")));
    english();
    EXPECT_EQ(find<QComboBox>(QStringLiteral("deliver_to"))->currentText(),
              QStringLiteral("Siem Reap"));
}

TEST_F(DeskTest, BusinessesListOrSayNone) {
    english();
    EXPECT_EQ(text(QStringLiteral("no_businesses")), QStringLiteral("No businesses yet."));
    BusinessListing shop;
    shop.id = QStringLiteral("b1");
    shop.kind = QStringLiteral("shop");
    shop.name = QStringLiteral("Sok's Market");
    state.businesses.push_back(shop);
    // Adding a business does nothing visible until notifyListeners runs. After it the placeholder
    // label is gone and a business_b1 card appears, whose Add item button opens a page titled with
    // the shop's name.
    state.notifyListeners();
    EXPECT_EQ(home->findChild<QLabel*>(QStringLiteral("no_businesses")), nullptr);
    auto* card = find(QStringLiteral("business_b1"));
    auto* add = card->findChild<QPushButton*>(QStringLiteral("add_item"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add item"));
    add->click();
    EXPECT_EQ(pageTitle(), QStringLiteral("Sok's Market"));
}

TEST_F(DeskTest, TheChatButtonOpensTheFrontRoomInTheCurrentLanguage) {
    // The title of the pushed chat page follows the language; posted events are flushed before the
    // English title is read.
    QTest::mouseClick(find(QStringLiteral("front_chat")), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(nav.depth(), 2);
    EXPECT_EQ(pageTitle(), QStringLiteral("ជជែក"));
    english();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pageTitle(), QStringLiteral("Chat"));
}

TEST_F(DeskTest, DoorsAndChipsOpenTheirRoutes) {
    struct Case {
        const char* id;
        const char* title;
    };
    // Each door or chip must push one page with the expected Khmer title, and the back button must
    // return to depth 1 before the next case.
    for (const Case& c :
         {Case{"service_phone", "ទូរស័ព្ទ"}, Case{"service_moto", "ម៉ូតូ"},
          Case{"service_travel", "ឡានក្រុង និងយន្តហោះ"}, Case{"service_map", "ផែនទី"},
          Case{"open_business", "បើកអាជីវកម្ម"}, Case{"front_chat", "ជជែក"},
          Case{"account_button", "គណនី"}, Case{"service_care", "សង្គ្រោះបន្ទាន់"},
          Case{"door_charter", "កម្មវិធីទំនើបខ្មែរ"}, Case{"open_charter", "កម្មវិធីទំនើបខ្មែរ"}}) {
        QWidget* w = find(QString::fromLatin1(c.id));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(nav.depth(), 2) << c.id;
        EXPECT_EQ(pageTitle(), QString::fromUtf8(c.title)) << c.id;
        nav.top()->findChild<QToolButton*>(QStringLiteral("title_back"))->click();
        EXPECT_EQ(nav.depth(), 1);
    }
    english();
    // A double ampersand in button text shows a literal & instead of marking a shortcut key.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("service_link"))->text(),
              QStringLiteral("Mobile && net"));
    find<QPushButton>(QStringLiteral("service_sale"))->click();
    EXPECT_EQ(pageTitle(), QStringLiteral("Vehicles for sale"));
}

TEST_F(DeskTest, TilesAreButtonsNamedByTheirTitles) {
    struct Case {
        const char* id;
        const char* km;
        const char* en;
    };
    // Each tile must report the Button role and be named by its title in the current language, and
    // its press action must push a page. The loop pops that page and toggles back so the next case
    // starts in Khmer.
    for (const Case& c :
         {Case{"door_map", "ផែនទី", "Map"}, Case{"open_charter", "បានអនុញ្ញាត", "Cleared"},
          Case{"kitchen_nom_banh_chok", "នំបញ្ចុកព្រឹក", "Morning Nom Banh Chok"}}) {
        QWidget* tile = find(QString::fromLatin1(c.id));
        ASSERT_NE(tile, nullptr);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(tile);
        EXPECT_EQ(access->role(), QAccessible::Button) << c.id;
        EXPECT_EQ(access->text(QAccessible::Name), QString::fromUtf8(c.km)) << c.id;
        english();
        tile = find(QString::fromLatin1(c.id));
        access = QAccessible::queryAccessibleInterface(tile);
        EXPECT_EQ(access->text(QAccessible::Name), QString::fromUtf8(c.en)) << c.id;
        access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(nav.depth(), 2) << c.id;
        nav.pop();
        state.toggleLocale();
    }
    auto* chat = find<QToolButton>(QStringLiteral("front_chat"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chat)->text(QAccessible::Name),
              QStringLiteral("ជជែក"));
}

TEST_F(DeskTest, FoodChipIsSelectedAndOpensNothing) {
    // The food chip is the selected one, so clicking it pushes nothing and the depth stays 1.
    find<QPushButton>(QStringLiteral("service_food"))->click();
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(DeskTest, AccountButtonShowsACarWhileDriving) {
    // The icon is read through the iconName property and changes only after notifyListeners
    // reports the driving flag.
    auto* account = find<QToolButton>(QStringLiteral("account_button"));
    EXPECT_EQ(account->property("iconName").toString(), QStringLiteral("person"));
    state.driving = true;
    state.notifyListeners();
    EXPECT_EQ(account->property("iconName").toString(), QStringLiteral("car"));
}

TEST_F(DeskTest, LanguageButtonSwitchesEveryText) {
    // The toggle shows the name of the language it switches to, and after one click every listed
    // text, door label and placeholder is English.
    auto* toggle = find<QPushButton>(QStringLiteral("locale_toggle"));
    EXPECT_EQ(toggle->text(), QStringLiteral("EN"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("open_business"))->text(),
              QStringLiteral("បើកអាជីវកម្ម"));
    toggle->click();
    EXPECT_EQ(state.lang(), LocaleCode::en);
    EXPECT_EQ(toggle->text(), QStringLiteral("ខ្មែរ"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("open_business"))->text(),
              QStringLiteral("Open a business"));
    EXPECT_EQ(find<Door>(QStringLiteral("door_trade"))->label(), QStringLiteral("Trade"));
    EXPECT_EQ(text(QStringLiteral("charter_title")), QStringLiteral("Cleared"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("desk_search"))->placeholderText(),
              QStringLiteral("Search dishes or kitchens"));
}

TEST_F(DeskTest, KitchenTileOpensItsRestaurant) {
    english();
    // New tiles show and lay out once the event loop has run.
    QCoreApplication::processEvents();
    QWidget* tile = find(QStringLiteral("kitchen_nom_banh_chok"));
    find<QScrollArea>(QStringLiteral("desk_scroll"))->ensureWidgetVisible(tile);
    // The initial label shows the first letter of the kitchen's English name, and the click lands
    // at (200,10) after the tile is scrolled into view.
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("kitchen_initial"))->text(),
              QStringLiteral("M"));
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(pageTitle(), QStringLiteral("Morning Nom Banh Chok"));
}

TEST_F(DeskTest, LoadingThenKitchensAndRetryAfterAFailure) {
    // reload shows the kitchens_loading placeholder until loadFinished arrives, and then tiles
    // replace it.
    home->reload();
    EXPECT_NE(home->findChild<QWidget*>(QStringLiteral("kitchens_loading")), nullptr);
    QSignalSpy done(home, &HomeScreen::loadFinished);
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("kitchens_loading")), nullptr);
    EXPECT_FALSE(kitchens().isEmpty());

    int reloads = 0;
    auto* field = new QLineEdit;
    // A standalone DeskHome given a failed load shows a Khmer retry button whose click calls the
    // reload callback exactly once.
    DeskHome desk(state, field, {}, [&reloads] { ++reloads; });
    CatalogLoad failed;
    failed.phase = CatalogLoad::Phase::failed;
    desk.refresh(failed, QString());
    auto* retry = desk.findChild<QPushButton*>(QStringLiteral("kitchens_retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("ព្យាយាមម្ដងទៀត"));
    retry->click();
    EXPECT_EQ(reloads, 1);
}

TEST(DeskInitial, FirstCodePointOrQuestionMark) {
    // An empty string gives "?". The last case is a four-byte UTF-8 character, which is a
    // surrogate pair in QString, and _initial must return both halves rather than one.
    EXPECT_EQ(_initial(QString()), QStringLiteral("?"));
    EXPECT_EQ(_initial(QStringLiteral("នំបញ្ចុក")), QStringLiteral("ន"));
    EXPECT_EQ(_initial(QStringLiteral("Angkor")), QStringLiteral("A"));
    EXPECT_EQ(_initial(QString::fromUtf8("\xF0\x9F\x8D\x9C noodles")),
              QString::fromUtf8("\xF0\x9F\x8D\x9C"));
}

} // namespace
