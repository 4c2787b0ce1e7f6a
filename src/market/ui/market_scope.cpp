/*
 * Keeps one market link and a preview cache shared by the window's lists, held as a named child
 * object of the window. The static lookups walk up from any widget and use the first scope found.
 */
#include "market/ui/market_scope.h"

#include "market/market_link.h"
#include "market/ui/preview_cache.h"

#include <QWidget>

MarketScope::MarketScope(MarketLink& market, QWidget* window)
    : QObject(window)
    , market_(market)
    , previews_(new PreviewCache(market, this)) {
    setObjectName(QStringLiteral("market_scope"));
}

namespace {

// Starts at the widget itself and checks only direct children of each ancestor, so a scope placed
// on a nearer ancestor wins over one on the window.
MarketScope* scopeAbove(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = w->findChild<MarketScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

} // namespace

MarketLink* MarketScope::find(const QWidget* widget) {
    MarketScope* scope = scopeAbove(widget);
    return scope ? &scope->market() : nullptr;
}

PreviewCache* MarketScope::previewsFor(const QWidget* widget) {
    MarketScope* scope = scopeAbove(widget);
    return scope ? &scope->previews() : nullptr;
}
