/*
 * The desk's navigation targets, each pushing a titled Page onto the navigator that shows `from`.
 * page() picks the Khmer or English title through the store, and push() finds the navigator. When
 * no navigator shows `from`, push() deletes the new route, so nothing is left ownerless. openShop,
 * openRestaurant and openKitchenChat title their page from a listing or kitchen rather than fixed
 * text.
 */
#include "home/ui/desk_routes.h"

#include "app/ui/navigator.h"
#include "model/state.h"
#include "rides/ui/page.h"

namespace {

void push(QWidget* from, QWidget* route) {
    if (Navigator* nav = Navigator::of(from))
        nav->push(route);
    else
        delete route;
}

void page(QWidget* from, const MivoState& state, const QString& km, const QString& en) {
    push(from, new Page(state.pick(km, en)));
}

} // namespace

namespace DeskRoutes {

void openPhone(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("ទូរស័ព្ទ"), QStringLiteral("Phone"));
}

void openBooking(QWidget* from, MivoState& state, BookKind kind, const QString& vehicle) {
    switch (kind) {
    case BookKind::ride:
        // Only the exact vehicle string "motorcycle" gets its own page; any other vehicle, an
        // empty one included, opens the general rides page.
        if (vehicle == QLatin1String("motorcycle"))
            page(from, state, QStringLiteral("ម៉ូតូ"), QStringLiteral("Motorcycle"));
        else
            page(from, state, QStringLiteral("ជិះ"), QStringLiteral("Rides"));
        return;
    // A kind outside these four cases leaves the switch without pushing anything.
    case BookKind::rent:
        page(from, state, QStringLiteral("ជួលយាន"), QStringLiteral("Rent"));
        return;
    case BookKind::send:
        page(from, state, QStringLiteral("ផ្ញើអ្វីក៏បាន"), QStringLiteral("Send anything"));
        return;
    case BookKind::goods:
        page(from, state, QStringLiteral("ហាង"), QStringLiteral("Shop"));
        return;
    }
}

void openSale(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("យានលក់"), QStringLiteral("Vehicles for sale"));
}

void openLink(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("ទូរស័ព្ទ និងបណ្តាញ"), QStringLiteral("Mobile and internet"));
}

void openTravel(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("ឡានក្រុង និងយន្តហោះ"), QStringLiteral("Bus and air"));
}

void openTrade(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("គ្រប់ទីកន្លែង"), QStringLiteral("Anywhere"));
}

void openCharter(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("កម្មវិធីទំនើបខ្មែរ"), QStringLiteral("Khmer superapp"));
}

void openCare(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("សង្គ្រោះបន្ទាន់"), QStringLiteral("Emergency"));
}

void openMap(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("ផែនទី"), QStringLiteral("Map"));
}

void openOpenBusiness(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("បើកអាជីវកម្ម"), QStringLiteral("Open a business"));
}

void openListVehicle(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("ដាក់យាន"), QStringLiteral("List a vehicle"));
}

void openShop(QWidget* from, MivoState& state, const QString& businessId) {
    // It takes the first business whose id matches. When none matches, the generic shop page opens
    // instead of an empty title.
    for (const BusinessListing& b : state.businesses)
        if (b.id == businessId) {
            push(from, new Page(b.name));
            return;
        }
    page(from, state, QStringLiteral("ហាង"), QStringLiteral("Shop"));
}

void openRestaurant(QWidget* from, MivoState& state, const Kitchen& kitchen) {
    // The page title is the kitchen's name in the current language, chosen between its Khmer and
    // English names.
    push(from, new Page(state.pick(kitchen.nameKm, kitchen.nameEn)));
}

void openKitchenChat(QWidget* from, MivoState& state, const Kitchen& kitchen) {
    push(from, new Page(state.pick(kitchen.nameKm, kitchen.nameEn)));
}

void openFrontChat(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("ជជែក"), QStringLiteral("Chat"));
}

void openAccount(QWidget* from, MivoState& state) {
    page(from, state, QStringLiteral("គណនី"), QStringLiteral("Account"));
}

} // namespace DeskRoutes
