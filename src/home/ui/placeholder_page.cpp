/*
 * A page with a ScreenBar on top and empty stretch below. The bar's title is picked in Khmer or
 * English now, and again after each state change the scope reports.
 */
#include "home/ui/placeholder_page.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "model/state.h"

#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(MivoState& state, QString km, QString en, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("placeholder_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ScreenBar(this);
    layout->addWidget(bar);
    layout->addStretch();
    auto retitle = [bar, &state, km, en] { bar->setTitle(state.pick(km, en)); };
    MivoScope::watch(this, state, retitle);
    // The title is set once here for the page's first showing.
    retitle();
}
