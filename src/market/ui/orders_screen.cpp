/*
 * Shows the user's orders as two OrderLists built on the same order book, one filtered by soldBy
 * and one by boughtBy, above a line that shows only while the book is empty. refresh() rewrites
 * the bar title and that line in the current language and runs on the book's `changed` signal and
 * on each MivoScope state report. Construction draws from what the book already holds, then asks
 * the book to reload.
 */
#include "market/ui/orders_screen.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "market/market_link.h"
#include "market/ui/order_list.h"
#include "model/state.h"

#include <QLabel>
#include <QVBoxLayout>

namespace SP = ScreenParts;

namespace {

// Keeps, in the book's own order, every order the book's `sells` accepts; it is the pick for the
// "Orders to you" list.
std::vector<MarketOrder> soldBy(MarketLink& market) {
    std::vector<MarketOrder> out;
    for (const MarketOrder& o : market.orders().orders())
        if (market.orders().sells(o))
            out.push_back(o);
    return out;
}

std::vector<MarketOrder> boughtBy(MarketLink& market) {
    std::vector<MarketOrder> out;
    for (const MarketOrder& o : market.orders().orders())
        if (market.orders().buys(o))
            out.push_back(o);
    return out;
}

} // namespace

OrdersScreen::OrdersScreen(MivoState& state, MarketLink& market, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , market_(market) {
    setObjectName(QStringLiteral("orders_screen"));
    bar_ = new ScreenBar(this);
    QVBoxLayout* column = SP::routeColumn(this, bar_, 840);
    QWidget* host = column->parentWidget();
    sold_ = new OrderList(market_, QStringLiteral("orders_sold"), QStringLiteral("ការកម្មង់មកអ្នក"),
                          QStringLiteral("Orders to you"), soldBy, host);
    bought_ =
        new OrderList(market_, QStringLiteral("orders_bought"), QStringLiteral("ការកម្មង់របស់អ្នក"),
                      QStringLiteral("Your orders"), boughtBy, host);
    none_ = SP::line(host, QStringLiteral("orders_none"));
    column->addWidget(sold_);
    column->addWidget(bought_);
    column->addWidget(none_);
    column->addStretch();
    // Connected before the reload at the end of the constructor, so the change that reload brings
    // reaches refresh().
    connect(&market_.orders(), &OrderBook::changed, this, &OrdersScreen::refresh);
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
    // The book is read again now, so what shows is as fresh as the service.
    market_.orders().refresh();
}

void OrdersScreen::refresh() {
    bar_->setTitle(state_.pick(QStringLiteral("ការកម្មង់"), QStringLiteral("Orders")));
    none_->setText(
        state_.pick(QStringLiteral("មិនទាន់មានការកម្មង់។"), QStringLiteral("No orders yet.")));
    // Judged on the whole book, not on either list, so an order neither picker keeps still hides
    // this line.
    none_->setVisible(market_.orders().orders().empty());
}
