/*
 * Opens the market's shop and orders screens. Each needs the window's market link, found from the
 * widget that asks; the shop screen also needs the preview cache. Without them it pushes a plain
 * titled page that follows the language. Routes go onto the navigator that shows the calling
 * widget, or are deleted when there is none.
 */
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/page.h"
#include "home/ui/routes.h"
#include "market/ui/market_scope.h"
#include "market/ui/market_shop_screen.h"
#include "market/ui/orders_screen.h"
#include "model/state.h"

namespace {

void push(QWidget* from, QWidget* route) {
    // With no navigator above `from` the route is never shown, so it is deleted here rather than
    // left without a parent.
    if (Navigator* nav = Navigator::of(from))
        nav->push(route);
    else
        delete route;
}

void titled(QWidget* from, MivoState& state, const QString& km, const QString& en) {
    auto* route = new Page(state.pick(km, en));
    // The title is picked again each time the state signals, so a language switch retitles the
    // page.
    MivoScope::watch(route, state,
                     [route, &state, km, en] { route->setTitle(state.pick(km, en)); });
    push(from, route);
}

} // namespace

namespace Routes {

void openMarketShop(QWidget* from, MivoState& state, const QString& shopId) {
    MarketLink* market = MarketScope::find(from);
    PreviewCache* previews = MarketScope::previewsFor(from);
    if (market && previews)
        push(from, new MarketShopScreen(state, *market, *previews, shopId));
    else
        titled(from, state, QStringLiteral("ហាង"), QStringLiteral("Shop"));
}

void openOrders(QWidget* from, MivoState& state) {
    if (MarketLink* market = MarketScope::find(from))
        push(from, new OrdersScreen(state, *market));
    else
        titled(from, state, QStringLiteral("ការកម្មង់"), QStringLiteral("Orders"));
}

} // namespace Routes
