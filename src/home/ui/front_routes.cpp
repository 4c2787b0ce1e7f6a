/*
 * Pushes a PlaceholderPage titled in both languages onto the navigator that shows `from`. When no
 * navigator is found, pushPage returns before creating anything, so no page is made at all.
 */
#include "home/ui/front_routes.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "home/ui/placeholder_page.h"
#include "model/state.h"

namespace {

void pushPage(QWidget* from, const QString& km, const QString& en) {
    Navigator* nav = Navigator::of(from);
    if (!nav)
        return;
    // The page reads its store through MivoScope::of(from) and is parented to the navigator.
    nav->push(new PlaceholderPage(MivoScope::of(from), km, en, nav));
}

} // namespace

void openPayScreen(QWidget* from) {
    pushPage(from, QStringLiteral("បង់ប្រាក់"), QStringLiteral("Pay"));
}

void openServicesDesk(QWidget* from) {
    pushPage(from, QStringLiteral("Mivo"), QStringLiteral("Mivo"));
}

void openBusinessForm(QWidget* from) {
    pushPage(from, QStringLiteral("បើកអាជីវកម្ម"), QStringLiteral("Open a business"));
}

void openVehicleForm(QWidget* from) {
    pushPage(from, QStringLiteral("ដាក់យាន"), QStringLiteral("List a vehicle"));
}

void openShopScreen(QWidget* from, const QString& businessId) {
    const MivoState& state = MivoScope::of(from);
    // The title falls back to the raw business id when no listing matches. The loop does not stop
    // at a match, so with repeated ids the last one wins. The same name is used for both
    // languages.
    QString name = businessId;
    for (const BusinessListing& b : state.businesses)
        if (b.id == businessId)
            name = b.name;
    pushPage(from, name, name);
}
