/*
 * Walks every screen the app can open, once per locale, to check keyboard and screen-reader access
 * without a mouse. WalkRig builds a screen rig with an idle phone, one shop listing and a car ride
 * booking, then shows the window; everyRoute gives one callback per screen that pushes it onto the
 * navigator from the home screen. On each screen the test checks that visible controls have a
 * spoken name, that enabled tiles take Tab focus, that each unchosen chip becomes checked through
 * its accessible toggle action and stays so after the store redraws, and that Escape pops exactly
 * one level.
 */
#include "screens/screen_rig.h"

#include "app/phone_port.h"
#include "app/ui/chip_button.h"
#include "app/ui/tile_button.h"
#include "home/ui/home_screen.h"
#include "home/ui/routes.h"
#include "market/catalog.h"
#include "phone/ui/phone_scope.h"
#include "rides/trip_booking.h"
#include "talk/ui/talk_screen.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <functional>

namespace {

// A seat that never links: the screens are walked, not the transport.
class IdleSeat : public PeerSeat {
public:
    // Returns at once without calling either callback, so no frame or address ever arrives.
    QCoro::Task<> start(FrameCallback, AddressCallback, std::optional<QByteArray>) override {
        co_return;
    }
    void notePeers(const Json&) override {}
    void dialPeers(const Json&) override {}
    void sendFrame(const QString&, const std::optional<QString>&) override {}
    QCoro::Task<> close() override { co_return; }
};

// The route's label for failure messages and the action that opens its screen.
struct Route {
    const char* name;
    std::function<void(QWidget* from, MivoState& state)> open;
};

std::vector<Route> everyRoute() {
    // Makes an opener for a chat screen on the given room, with the room doubling as its fare key
    // and the title chosen by state.pick from a two-language pair; IdleSeat keeps it from
    // connecting.
    const auto talk = [](const char* room) {
        return [room](QWidget* from, MivoState& state) {
            TalkSetup setup;
            setup.room = QString::fromLatin1(room);
            setup.title = state.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat"));
            setup.fareKey = setup.room;
            Navigator::of(from)->push(
                new TalkScreen(state, std::move(setup), std::make_unique<IdleSeat>()));
        };
    };
    return {
        {"desk", [](QWidget* f, MivoState& s) { Routes::openDesk(f, s); }},
        {"phone", [](QWidget* f, MivoState& s) { Routes::openPhone(f, s); }},
        {"ride", [](QWidget* f, MivoState& s) { Routes::openBooking(f, s, BookKind::ride); }},
        {"rent", [](QWidget* f, MivoState& s) { Routes::openBooking(f, s, BookKind::rent); }},
        {"send", [](QWidget* f, MivoState& s) { Routes::openBooking(f, s, BookKind::send); }},
        {"goods", [](QWidget* f, MivoState& s) { Routes::openBooking(f, s, BookKind::goods); }},
        {"sale", [](QWidget* f, MivoState& s) { Routes::openSale(f, s); }},
        {"link", [](QWidget* f, MivoState& s) { Routes::openLink(f, s); }},
        {"travel", [](QWidget* f, MivoState& s) { Routes::openTravel(f, s); }},
        {"trade", [](QWidget* f, MivoState& s) { Routes::openTrade(f, s); }},
        {"charter", [](QWidget* f, MivoState& s) { Routes::openCharter(f, s); }},
        {"care", [](QWidget* f, MivoState& s) { Routes::openCare(f, s); }},
        {"map", [](QWidget* f, MivoState& s) { Routes::openMap(f, s); }},
        {"open business", [](QWidget* f, MivoState& s) { Routes::openOpenBusiness(f, s); }},
        {"list vehicle", [](QWidget* f, MivoState& s) { Routes::openListVehicle(f, s); }},
        {"shop", [](QWidget* f, MivoState& s) { Routes::openShop(f, s, QStringLiteral("b_1")); }},
        {"restaurant",
         [](QWidget* f, MivoState& s) {
             // Opens the first kitchen in the catalog, so the catalog must not be empty.
             Routes::openRestaurant(f, s, Catalog::kitchens().front());
         }},
        {"account", [](QWidget* f, MivoState& s) { Routes::openAccount(f, s); }},
        {"sign in", [](QWidget* f, MivoState& s) { Routes::openSignIn(f, s); }},
        {"pay", [](QWidget* f, MivoState& s) { Routes::openPay(f, s); }},
        {"front room", talk("front")},
        {"kitchen room", talk("kitchen")},
    };
}

// What a screen reader says for the widget.
QString spokenName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    // A widget with no accessible interface speaks nothing, so it counts as unnamed.
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// What a person works: scroll bars are the toolkit's own and speak for themselves.
bool isControl(QWidget* w) {
    if (qobject_cast<QScrollBar*>(w))
        return false;
    // A QTextEdit counts only when editable; a read-only one only displays text.
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           (qobject_cast<QTextEdit*>(w) && !static_cast<QTextEdit*>(w)->isReadOnly());
}

QString labelOf(const char* route, QWidget* w) {
    // Route, class name and object name, so a failure points at the exact widget.
    return QString::fromLatin1(route) + QStringLiteral(": ") +
           QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

struct WalkRig : ScreenRig {
    IdlePhone handset;

    explicit WalkRig(const char* locale) {
        state.locale = QString::fromLatin1(locale);
        // No service: nothing leaves the machine while the screens are walked.
        state.api = AuthApi(QString());
        // Parented to the window, which owns and deletes it; the rig keeps no pointer.
        new PhoneScope(handset, &window);
        BusinessListing shop;
        shop.id = QStringLiteral("b_1");
        shop.kind = QStringLiteral("shop");
        shop.name = QStringLiteral("Sok's Market");
        // The shop id matches the one the shop route opens, so that screen finds its listing.
        state.businesses = {shop};
        VehicleOffer car;
        car.id = QStringLiteral("car");
        car.nameEn = QStringLiteral("Car");
        // Set up front so screens that read the current booking have one.
        state.setBooking(rideBooking(car, 3, true, std::nullopt));
        window.resize(1000, 700);
        // The window must be shown, because the walk keeps only widgets visible to it.
        window.show();
    }
};

// Every route of the window, in both languages: each control has a name a
// screen reader speaks, each tile takes the keyboard's focus, each chip is
// chosen by its accessible action, and Escape goes back.
TEST(AccessWalk, EveryRouteIsNamedReachableAndChosenWithoutAMouse) {
    for (const char* locale : {"km", "en"}) {
        // A fresh rig per locale, so the two walks share no state.
        WalkRig rig(locale);
        for (const Route& route : everyRoute()) {
            route.open(rig.home, rig.state);
            // Lets the push and any deferred layout finish before the top screen is read.
            QCoreApplication::processEvents();
            QWidget* top = rig.nav->top();
            // Each route must push a screen; still being on home means the opener did nothing.
            ASSERT_NE(top, rig.home) << route.name;

            for (QWidget* w : top->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&rig.window))
                    continue;
                if (isControl(w)) {
                    EXPECT_FALSE(spokenName(w).isEmpty())
                        << locale << ' ' << labelOf(route.name, w).toStdString();
                }
                // A tile is a TileButton or any widget carrying the tile property; disabled tiles
                // are not checked for focus.
                const bool tile = qobject_cast<TileButton*>(w) || w->property("mivo_tile").toBool();
                if (tile && w->isEnabled()) {
                    EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus)
                        << locale << ' ' << labelOf(route.name, w).toStdString();
                }
            }

            // Choosing a chip may rebuild others: each is held by a guard.
            QList<QPointer<ChipButton>> chips;
            // Collected up front because choosing a chip can delete and rebuild others; a QPointer
            // turns null when its chip is destroyed, and the check below skips it.
            for (ChipButton* found : top->findChildren<ChipButton*>())
                chips.append(found);
            for (const QPointer<ChipButton>& chip : chips) {
                // Only visible, enabled, checkable chips not yet chosen are tried, since toggling
                // a chosen one would unchoose it.
                if (!chip || !chip->isVisibleTo(&rig.window) || !chip->isEnabled() ||
                    !chip->isCheckable() || chip->isChecked())
                    continue;
                const std::string label = labelOf(route.name, chip).toStdString();
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(chip);
                ASSERT_NE(iface, nullptr) << label;
                ASSERT_NE(iface->actionInterface(), nullptr) << label;
                iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
                QCoreApplication::processEvents();
                // The screen redraws from the store: a chip whose choice never
                // reached the screen shows unchosen again.
                rig.state.notifyListeners();
                QCoreApplication::processEvents();
                // Skipped when the chip was destroyed or the choice moved to another screen.
                if (chip && rig.nav->top() == top) {
                    EXPECT_TRUE(chip->isChecked()) << locale << ' ' << label;
                }
            }

            const int depth = rig.nav->depth();
            QWidget* keyTarget = rig.nav;
            // Escape goes to the first visible button, or to the navigator when there is none, so
            // the key starts inside the screen; the depth must then drop by exactly one.
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                if (b->isVisibleTo(&rig.window)) {
                    keyTarget = b;
                    break;
                }
            QTest::keyClick(keyTarget, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(rig.nav->depth(), depth - 1) << locale << ' ' << route.name;
            // Back to the first screen so the next route opens from home.
            rig.nav->popToFirst();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
