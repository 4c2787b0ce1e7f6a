/*
 * Shows one of four states of the kitchen catalog in a column that is rebuilt on each refresh.
 * While loading it shows a loading notice. After a failure it shows a failure notice and a retry
 * button that calls the onReload callback. With no kitchens kept it shows "Nothing matches" with a
 * radius hint. Otherwise it adds one KitchenTile per kitchen that deskKitchens keeps for the
 * query. Texts are picked in Khmer or English from the state. Each tile opens its restaurant or
 * its chat through Routes.
 */
#include "home/ui/kitchen_list.h"

#include "app/ui/theme.h"
#include "home/kitchen_filter.h"
#include "home/ui/desk_icons.h"
#include "home/ui/routes.h"
#include "market/ui/kitchen_tile.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KitchenList::KitchenList(MivoState& state, std::function<void()> onReload, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , onReload_(std::move(onReload)) {
    setObjectName(QStringLiteral("kitchen_list"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Lays out a 24 by 24 icon beside word-wrapped text that takes the remaining width. The id becomes
// the row's object name, so each state's notice can be found by name.
QWidget* KitchenList::notice(QWidget* parent, const char* id, QIcon icon, const QString& text) {
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(id));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* sign = new QLabel(row);
    sign->setPixmap(icon.pixmap(24, 24));
    auto* words = new QLabel(text, row);
    words->setObjectName(QStringLiteral("notice_text"));
    words->setWordWrap(true);
    layout->addWidget(sign);
    layout->addWidget(words, 1);
    return row;
}

void KitchenList::refresh(const CatalogLoad& load, const QString& query) {
    // The old content may hold the button whose click got us here: take it out
    // of the tree now and delete it once the click is over.
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // A new content widget is added to the same layout on each refresh. The old one has already
    // left the tree, so only one content widget is ever shown.
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    layout_->addWidget(content_);

    switch (load.phase) {
    case CatalogLoad::Phase::loading:
        column->addWidget(notice(
            content_, "kitchens_loading", deskIcon(DeskIcon::hourglass, MivoTheme::ink),
            state_.pick(QStringLiteral("កំពុងផ្ទុកភោជនីយដ្ឋាន…"), QStringLiteral("Loading kitchens…"))));
        return;
    case CatalogLoad::Phase::failed: {
        column->addWidget(notice(content_, "kitchens_failed",
                                 deskIcon(DeskIcon::offline, MivoTheme::ink),
                                 state_.pick(QStringLiteral("មិនអាចផ្ទុកភោជនីយដ្ឋានបានទេ។"),
                                             QStringLiteral("Could not load kitchens."))));
        auto* retry = new QPushButton(
            state_.pick(QStringLiteral("ព្យាយាមម្ដងទៀត"), QStringLiteral("Try again")), content_);
        retry->setObjectName(QStringLiteral("kitchens_retry"));
        // The callback may be empty; then a click does nothing.
        connect(retry, &QPushButton::clicked, this, [this] {
            if (onReload_)
                onReload_();
        });
        column->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    case CatalogLoad::Phase::loaded:
        break;
    }

    // deskKitchens decides which kitchens match the state and query. Here only empty versus
    // non-empty matters.
    const std::vector<Kitchen> shown = deskKitchens(state_, load.kitchens, query);
    if (shown.empty()) {
        column->addWidget(
            notice(content_, "kitchens_none", deskIcon(DeskIcon::dish, MivoTheme::ink),
                   state_.pick(QStringLiteral("រកមិនឃើញ"), QStringLiteral("Nothing matches"))));
        auto* hint = new QLabel(
            state_.pick(QStringLiteral("គ្មានអ្វីក្នុងរង្វង់នេះទេ។ បង្កើនចំនួនគីឡូម៉ែត្រ។"),
                        QStringLiteral("Nothing in this radius. Increase the kilometres.")),
            content_);
        hint->setObjectName(QStringLiteral("kitchens_none_hint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
        return;
    }
    for (const Kitchen& k : shown) {
        // The tile callbacks capture raw pointers and a copy of the kitchen. `shown` is a local
        // vector that is gone once refresh returns.
        MivoState* s = &state_;
        QWidget* self = this;
        column->addWidget(new KitchenTile(
            k, state_, [s, self, k] { Routes::openRestaurant(self, *s, k); },
            [s, self, k] { Routes::openKitchenChat(self, *s, k); }, content_));
    }
}
