/*
 * One function per destination: each builds its screen and pushes it onto the navigator that holds
 * `from`, deleting it when there is none. The phone route falls back to a titled page when the
 * window has no handset. The kitchen chat passes the kitchen's id, name, fare key and delivery
 * quote. The front chat opens the public "front" room, whose order action books the agreed fare
 * and opens the pay screen.
 */
#include "home/ui/routes.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/page.h"
#include "home/ui/home_screen.h"
#include "identity/ui/account_screen.h"
#include "identity/ui/sign_in_screen.h"
#include "market/ui/list_vehicle_screen.h"
#include "market/ui/open_business_screen.h"
#include "market/ui/restaurant_screen.h"
#include "market/ui/shop_screen.h"
#include "market/ui/vehicle_sale_screen.h"
#include "model/state.h"
#include "pay/ui/pay_screen.h"
#include "phone/ui/link_screen.h"
#include "phone/ui/phone_scope.h"
#include "phone/ui/phone_screen.h"
#include "reach/ui/care_screen.h"
#include "reach/ui/charter_screen.h"
#include "reach/ui/trade_screen.h"
#include "reach/ui/travel_screen.h"
#include "rides/ui/book_screen.h"
#include "rides/ui/map_screen.h"
#include "talk/ui/chat_screen.h"
#include "talk/ui/talk_screen.h"

#include <QPointer>

namespace {

void push(QWidget* from, QWidget* route) {
    // A route with no navigator is never shown, so it is deleted instead of leaking.
    if (Navigator* nav = Navigator::of(from))
        nav->push(route);
    else
        delete route;
}

// A titled page that follows the language.
void page(QWidget* from, MivoState& state, const QString& km, const QString& en) {
    auto* route = new Page(state.pick(km, en));
    // Retitles the page on each state change, so it follows the language.
    MivoScope::watch(route, state,
                     [route, &state, km, en] { route->setTitle(state.pick(km, en)); });
    push(from, route);
}

// One name serves as the front room, its fare key and the booking detail, so payable looks up the
// same fare the chat uses.
const QString kFront = QStringLiteral("front");

} // namespace

namespace Routes {

void openPhone(QWidget* from, MivoState& state) {
    // A window without a handset (a bare test rig) has only the titled page.
    if (PhonePort* handset = PhoneScope::find(from))
        push(from, new PhoneScreen(state, *handset));
    else
        page(from, state, QStringLiteral("ទូរស័ព្ទ"), QStringLiteral("Phone"));
}

void openBooking(QWidget* from, MivoState& state, BookKind kind, const QString& vehicle) {
    push(from, new BookScreen(state, kind, vehicle));
}

void openSale(QWidget* from, MivoState& state) {
    push(from, new VehicleSaleScreen(state));
}

void openLink(QWidget* from, MivoState& state) {
    push(from, new LinkScreen(state));
}

void openTravel(QWidget* from, MivoState& state) {
    push(from, new TravelScreen(state));
}

void openTrade(QWidget* from, MivoState& state) {
    push(from, new TradeScreen(state));
}

void openCharter(QWidget* from, MivoState& state) {
    push(from, new CharterScreen(state));
}

void openCare(QWidget* from, MivoState& state) {
    push(from, new CareScreen(state));
}

void openMap(QWidget* from, MivoState& state) {
    push(from, new MapScreen(state));
}

void openOpenBusiness(QWidget* from, MivoState& state) {
    push(from, new OpenBusinessScreen(state));
}

void openListVehicle(QWidget* from, MivoState& state) {
    push(from, new ListVehicleScreen(state));
}

void openShop(QWidget* from, MivoState& state, const QString& businessId) {
    push(from, new ShopScreen(state, businessId));
}

void openRestaurant(QWidget* from, MivoState& state, const Kitchen& kitchen) {
    push(from, new RestaurantScreen(state, kitchen));
}

void openKitchenChat(QWidget* from, MivoState& state, const Kitchen& kitchen) {
    // The quote is in cents and the chat takes dollars: 1250 cents becomes 12.5.
    openChatScreen(from, kitchen.id, state.pick(kitchen.nameKm, kitchen.nameEn),
                   state.deliveryFareKey(kitchen),
                   static_cast<double>(state.deliveryQuoteOf(kitchen).cents) / 100.0);
}

void openFrontChat(QWidget* from, MivoState& state) {
    TalkSetup setup;
    setup.room = kFront;
    setup.title = state.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat"));
    setup.fareKey = kFront;
    setup.basePrice = 0;
    // Held as a QPointer so the order action does nothing once the navigator is destroyed.
    QPointer<Navigator> nav = Navigator::of(from);
    setup.actions.order = [nav, &state] {
        if (nav)
            orderFront(nav, state);
    };
    auto* screen = new TalkScreen(state, std::move(setup), appSeats()());
    MivoScope::watch(screen, state, [screen, &state] {
        screen->setTitle(state.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat")));
    });
    push(from, screen);
}

void openAccount(QWidget* from, MivoState& state) {
    push(from, new AccountScreen(state));
}

void openSignIn(QWidget* from, MivoState& state) {
    push(from, new SignInScreen(state));
}

void openDesk(QWidget* from, MivoState& state) {
    push(from, new HomeScreen(state));
}

void openPay(QWidget* from, MivoState& state) {
    push(from, new PayScreen(state));
}

void orderFront(QWidget* from, MivoState& state) {
    const double amount = state.payable(kFront, 0);
    // The negated test also stops on NaN, besides zero and negative amounts.
    if (!(amount > 0))
        return;
    Booking booking;
    booking.kind = BookKind::goods;
    booking.title = state.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat"));
    booking.amountUsd = amount;
    booking.detail = kFront;
    // The booking goes into the state first; openPay passes only the state on.
    state.setBooking(booking);
    openPay(from, state);
}

} // namespace Routes
