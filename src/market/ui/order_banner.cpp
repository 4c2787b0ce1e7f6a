/*
 * A banner that refreshes on each order book change and each state change. Seller orders still
 * waiting take priority over a buyer's status update: the first waiting order is shown with a
 * count of the rest.
 */
#include "market/ui/order_banner.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_parts.h"
#include "market/market_link.h"
#include "market/order_words.h"
#include "market/ui/orders_screen.h"
#include "model/state.h"
#include "pay/money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace SP = ScreenParts;

OrderBanner::OrderBanner(MarketLink& market, Navigator* navigator, QWidget* parent)
    : QFrame(parent)
    , market_(market)
    , navigator_(navigator) {
    setObjectName(QStringLiteral("order_banner"));
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    text_ = SP::bold(this, QStringLiteral("order_banner_text"));
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    open_ = SP::button(this, QStringLiteral("order_banner_open"), "main");
    close_ = SP::button(this, QStringLiteral("order_banner_close"), "text");
    row->addWidget(open_);
    row->addWidget(close_);
    connect(open_, &QPushButton::clicked, this, &OrderBanner::open);
    connect(close_, &QPushButton::clicked, this, &OrderBanner::putAway);
    connect(&market_.orders(), &OrderBook::changed, this, &OrderBanner::refresh);
    MivoScope::watch(this, market_.state(), [this] { refresh(); });
    refresh();
}

void OrderBanner::refresh() {
    MivoState& state = market_.state();
    const std::vector<MarketOrder> waiting = market_.orders().waiting();
    const std::optional<MarketOrder>& update = market_.orders().update();
    const QString dot = QStringLiteral(" · ");
    if (!waiting.empty()) {
        const MarketOrder& o = waiting.front();
        QString text = state.pick(QStringLiteral("ការកម្មង់ថ្មី៖ "), QStringLiteral("New order: ")) +
                       o.buyerName + dot + o.title + dot + moneyUsd(o.usd());
        // Example: with three orders waiting, the first is shown followed by " (and 2 more)".
        if (waiting.size() > 1)
            text += state.pick(QStringLiteral(" (និង %1 ទៀត)"), QStringLiteral(" (and %1 more)"))
                        .arg(waiting.size() - 1);
        text_->setText(text);
        close_->setText(state.pick(QStringLiteral("ពេលក្រោយ"), QStringLiteral("Later")));
    } else if (update) {
        text_->setText(
            state.pick(QStringLiteral("ការកម្មង់របស់អ្នកពី "), QStringLiteral("Your order from ")) +
            update->title + QStringLiteral(": ") +
            OrderWords::status(state.lang(), update->status));
        close_->setText(state.pick(QStringLiteral("បិទ"), QStringLiteral("Close")));
    }
    open_->setText(state.pick(QStringLiteral("មើលការកម្មង់"), QStringLiteral("See orders")));
    // With no waiting order and no update, the old texts stay but the banner is hidden.
    setVisible(!waiting.empty() || update.has_value());
}

// Marks the orders seen before pushing the orders screen. With no navigator it only marks them.
void OrderBanner::open() {
    market_.orders().seen();
    if (navigator_)
        navigator_->push(new OrdersScreen(market_.state(), market_));
}

// With orders waiting the button sets them aside, and otherwise it marks the update seen. This
// matches the text refresh() gave the button, Later or Close.
void OrderBanner::putAway() {
    if (!market_.orders().waiting().empty())
        market_.orders().setAside();
    else
        market_.orders().seen();
}
