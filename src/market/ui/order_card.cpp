/*
 * A card for one order that redraws from order_ on each state change and on setOrder(). The order
 * book decides whether the viewer sells, which sets the headline and chat text and whether any
 * step buttons appear. Each step button shows only when OrderStatus::follows allows that step from
 * the current status. move() sends one status change at a time through the order book and shows a
 * failure on the card; newer orders reach the card through setOrder(), as OrderList does on each
 * book change.
 */
#include "market/ui/order_card.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/screen_parts.h"
#include "market/market_link.h"
#include "market/order_words.h"
#include "model/state.h"
#include "pay/money.h"
#include "talk/ui/chat_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

OrderCard::OrderCard(MarketLink& market, const MarketOrder& order, QWidget* parent)
    : QFrame(parent)
    , market_(market)
    , order_(order) {
    // Object names carry the order id, so each card and each of its controls has a distinct name.
    setObjectName(QStringLiteral("order_") + order.id);
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    who_ = SP::bold(this, QStringLiteral("order_who_") + order.id);
    lines_ = SP::line(this, QStringLiteral("order_lines_") + order.id);
    total_ = SP::bold(this, QStringLiteral("order_total_") + order.id);
    note_ = SP::line(this, QStringLiteral("order_note_") + order.id);
    status_ = SP::line(this, QStringLiteral("order_status_") + order.id);
    error_ = SP::errorLine(this, QStringLiteral("order_error_") + order.id);
    for (QLabel* l : {who_, lines_, total_, note_, status_, error_})
        layout->addWidget(l);
    auto* buttons = new QHBoxLayout;
    chat_ = SP::button(this, QStringLiteral("order_chat_") + order.id, "tonal");
    accept_ = SP::button(this, QStringLiteral("order_accept_") + order.id, "main");
    ready_ = SP::button(this, QStringLiteral("order_ready_") + order.id, "main");
    delivered_ = SP::button(this, QStringLiteral("order_delivered_") + order.id, "main");
    refuse_ = SP::button(this, QStringLiteral("order_refuse_") + order.id, "outlined");
    for (QPushButton* b : {chat_, accept_, ready_, delivered_, refuse_})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(chat_, &QPushButton::clicked, this, &OrderCard::chat);
    connect(accept_, &QPushButton::clicked, this, [this] { move(OrderStatus::accepted); });
    connect(ready_, &QPushButton::clicked, this, [this] { move(OrderStatus::ready); });
    connect(delivered_, &QPushButton::clicked, this, [this] { move(OrderStatus::delivered); });
    connect(refuse_, &QPushButton::clicked, this, [this] { move(OrderStatus::refused); });
    MivoScope::watch(this, market_.state(), [this] { refresh(); });
    refresh();
}

void OrderCard::setOrder(const MarketOrder& order) {
    // An error message stays while updates keep the same seq and is cleared when a different seq
    // arrives.
    if (order.seq != order_.seq)
        error_->clear();
    order_ = order;
    refresh();
}

void OrderCard::refresh() {
    MivoState& state = market_.state();
    const bool selling = market_.orders().sells(order_);
    const QString dot = QStringLiteral(" · ");
    who_->setText(selling ? order_.buyerName + dot + order_.title : order_.title);
    QStringList lines;
    // Each line reads qty × description · price, with cents divided by 100. For example, 350 cents
    // is passed to moneyUsd as 3.5.
    for (const OrderLine& l : order_.lines)
        lines.append(QString::number(l.qty) + QStringLiteral(" × ") + l.description + dot +
                     moneyUsd(double(l.cents) / 100));
    lines_->setText(lines.join(QLatin1Char('\n')));
    // Shows the total in USD and the same amount in riel, both taken from order_.usd().
    total_->setText(state.pick(QStringLiteral("សរុប "), QStringLiteral("Total ")) +
                    moneyUsd(order_.usd()) + dot + moneyKhr(order_.usd()));
    note_->setVisible(!order_.note.isEmpty());
    note_->setText(state.pick(QStringLiteral("កំណត់ចំណាំ៖ "), QStringLiteral("Note: ")) + order_.note);
    status_->setText(OrderWords::status(state.lang(), order_.status));
    // error_ shows only while it holds text; move() and setOrder() set or clear that text.
    error_->setVisible(!error_->text().isEmpty());
    chat_->setText(
        selling
            ? state.pick(QStringLiteral("ជជែកជាមួយអ្នកទិញ"), QStringLiteral("Chat with the buyer"))
            : state.pick(QStringLiteral("ជជែកជាមួយអ្នកលក់"), QStringLiteral("Chat with the seller")));
    accept_->setText(state.pick(QStringLiteral("ទទួល"), QStringLiteral("Accept")));
    ready_->setText(state.pick(QStringLiteral("រួចរាល់"), QStringLiteral("Ready")));
    delivered_->setText(state.pick(QStringLiteral("បានប្រគល់"), QStringLiteral("Delivered")));
    refuse_->setText(state.pick(QStringLiteral("បដិសេធ"), QStringLiteral("Refuse")));
    // A buyer never sees step buttons, because can() requires selling.
    const auto can = [&](const QString& next) {
        return selling && OrderStatus::follows(order_.status, next);
    };
    accept_->setVisible(can(OrderStatus::accepted));
    ready_->setVisible(can(OrderStatus::ready));
    delivered_->setVisible(can(OrderStatus::delivered));
    refuse_->setVisible(can(OrderStatus::refused));
    // While a change is in flight the visible steps stay on screen but are disabled.
    for (QPushButton* b : {accept_, ready_, delivered_, refuse_})
        b->setEnabled(!busy_);
}

// busy_ lets only one status change run at a time per card.
void OrderCard::move(const QString& status) {
    if (busy_)
        return;
    busy_ = true;
    error_->clear();
    refresh();
    // The coroutine lambda is called at once and takes everything by value, so it does not rely on
    // the card's members staying alive. The QPointer tells after the await whether the card was
    // destroyed.
    [](QPointer<OrderCard> self, OrderBook* book, QString id, QString next) -> QCoro::Task<> {
        // A returned code means the change failed; no code means it succeeded.
        const std::optional<QString> code = co_await book->setStatus(id, next);
        if (!self)
            co_return;
        self->busy_ = false;
        if (code)
            self->error_->setText(self->market_.state().pick(
                QStringLiteral("មិនអាចប្តូរការកម្មង់បានទេ។ សូមព្យាយាមម្តងទៀត។"),
                QStringLiteral("The order could not be changed. Try again.")));
        // order_ is not changed here. refresh() re-enables the buttons and shows or hides the
        // error.
        self->refresh();
    }(QPointer<OrderCard>(this), &market_.orders(), order_.id, status);
}

void OrderCard::chat() {
    // The listing's own room: a shop's is the one its chat link opens.
    openChatScreen(this, order_.listingId, order_.title, std::nullopt, 0);
}
