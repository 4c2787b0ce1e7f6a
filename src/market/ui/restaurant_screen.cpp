/*
 * Builds a kitchen's menu screen: a bar with a chat button, a centred band with a scrolling dish
 * column beside a CheckoutSummary, and a cart bar at the foot. Each dish card's widgets go into
 * rows_, and refresh() rewrites every text in the current language, switches each dish between Add
 * and its counter, and shows the summary or the bar only for this kitchen's cart. refresh() runs
 * at construction, on MivoScope state reports, and when a resize crosses kWideWidth.
 */
#include "market/ui/restaurant_screen.h"

#include "app/ui/icon_name.h"
#include "app/ui/mark_icons.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/theme.h"
#include "home/ui/desk_icons.h"
#include "home/ui/routes.h"
#include "model/state.h"
#include "pay/money.h"
#include "pay/ui/checkout_summary.h"
#include "talk/ui/reply_mark.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

RestaurantScreen::RestaurantScreen(MivoState& state, Kitchen kitchen, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , kitchen_(std::move(kitchen)) {
    setObjectName(QStringLiteral("restaurant_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new ScreenBar(this);
    chat_ = SP::iconButton(bar_, QStringLiteral("restaurant_chat"),
                           deskIcon(DeskIcon::chat, MivoTheme::ink));
    connect(chat_, &QToolButton::clicked, this,
            [this] { Routes::openKitchenChat(this, state_, kitchen_); });
    bar_->addAction(chat_);
    outer->addWidget(bar_);

    // The menu and, on a wide window, the cart: three fifths and two fifths of
    // at most 980, centred.
    auto* band = new QHBoxLayout;
    band->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setMaximumWidth(980);
    band->addStretch();
    // The stretches on both sides take the width left over once content reaches its 980 maximum,
    // which keeps it centred.
    band->addWidget(content, 100);
    band->addStretch();
    outer->addLayout(band, 1);
    auto* split = new QHBoxLayout(content);
    split->setContentsMargins(0, 16, 16, 16);
    split->setSpacing(12);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* menu = new QWidget(scroll);
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(16, 0, 4, 0);
    column->setSpacing(8);
    line_ = SP::line(menu, QStringLiteral("restaurant_line"));
    column->addWidget(line_);
    column->addWidget(new ReplyMark(state_, kitchen_.id, menu));
    // dishCard keeps the address of each element of kitchen_.dishes, so that vector must not
    // change after construction.
    for (const Dish& dish : kitchen_.dishes)
        column->addWidget(dishCard(dish, menu));
    column->addStretch();
    scroll->setWidget(menu);
    split->addWidget(scroll, 3);
    summary_ = new CheckoutSummary(state_, content);
    split->addWidget(summary_, 2);

    cartBar_ = new QPushButton(this);
    cartBar_->setObjectName(QStringLiteral("cart_bar"));
    cartBar_->setCursor(Qt::PointingHandCursor);
    cartBar_->setMinimumHeight(52);
    cartBar_->setStyleSheet(QStringLiteral("QPushButton#cart_bar { background: %1; border: none;"
                                           " border-radius: 0; }"
                                           "QPushButton#cart_bar QLabel { color: #FFFFFF; }")
                                .arg(MivoTheme::ink.name()));
    auto* barRow = new QHBoxLayout(cartBar_);
    barRow->setContentsMargins(20, 8, 20, 8);
    cartCount_ = new QLabel(cartBar_);
    cartCount_->setObjectName(QStringLiteral("cart_bar_count"));
    cartOrder_ = new QLabel(cartBar_);
    QFont bold = cartOrder_->font();
    bold.setBold(true);
    cartOrder_->setFont(bold);
    cartCount_->setFont(bold);
    // The labels let clicks pass through to the button, so the whole bar opens the pay screen.
    for (QLabel* l : {cartCount_, cartOrder_})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    barRow->addWidget(cartCount_, 1);
    barRow->addWidget(cartOrder_);
    connect(cartBar_, &QPushButton::clicked, this, [this] { Routes::openPay(this, state_); });
    outer->addWidget(cartBar_);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

// Builds one dish card and records its widgets in rows_, leaving names, details and button texts
// to refresh(). Add and plus call addDish with this kitchen, and minus calls removeDish.
QWidget* RestaurantScreen::dishCard(const Dish& dish, QWidget* host) {
    QFrame* card = SP::card(host, QStringLiteral("dish_") + dish.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    // The add and counter fields start null and are filled below before the row is stored.
    DishRow r{&dish, SP::bold(card), SP::line(card), nullptr, nullptr, nullptr, nullptr, nullptr};
    auto* price = SP::line(card, QStringLiteral("dish_price"));
    // The riel figure comes from the same dollar price through moneyKhr.
    price->setText(moneyUsd(dish.usd) + QStringLiteral(" · ") + moneyKhr(dish.usd));
    words->addWidget(r.name);
    words->addWidget(r.detail);
    words->addWidget(price);
    row->addLayout(words, 1);

    r.add = SP::button(card, QStringLiteral("add_") + dish.id, "main");
    connect(r.add, &QPushButton::clicked, this, [this, &dish] { state_.addDish(dish, kitchen_); });
    row->addWidget(r.add, 0, Qt::AlignVCenter);
    r.counter = new QWidget(card);
    auto* counter = new QHBoxLayout(r.counter);
    counter->setContentsMargins(0, 0, 0, 0);
    r.minus = SP::iconButton(r.counter, QStringLiteral("minus_") + dish.id,
                             MarkIcons::minus(MivoTheme::primary));
    r.count = SP::bold(r.counter, QStringLiteral("count_") + dish.id);
    r.count->setWordWrap(false);
    r.count->setAlignment(Qt::AlignCenter);
    r.count->setMinimumWidth(24);
    r.plus = SP::iconButton(r.counter, QStringLiteral("plus_") + dish.id,
                            MarkIcons::plus(MivoTheme::primary));
    counter->addWidget(r.minus);
    counter->addWidget(r.count);
    counter->addWidget(r.plus);
    connect(r.minus, &QToolButton::clicked, this, [this, &dish] { state_.removeDish(dish); });
    connect(r.plus, &QToolButton::clicked, this, [this, &dish] { state_.addDish(dish, kitchen_); });
    row->addWidget(r.counter, 0, Qt::AlignVCenter);
    rows_.push_back(r);
    return card;
}

void RestaurantScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Refreshes only when the width crosses kWideWidth, e.g. 830 to 850, because only the choice
    // between summary and bar depends on width; 900 to 1000 does nothing.
    if ((event->oldSize().width() >= kWideWidth) != (event->size().width() >= kWideWidth))
        refresh();
}

void RestaurantScreen::refresh() {
    const LocaleCode lang = state_.lang();
    // Kitchen and dish texts are looked up by code: km for Khmer, en for any other language.
    const QString code = lang == LocaleCode::km ? QStringLiteral("km") : QStringLiteral("en");
    const QString dot = QStringLiteral(" · ");
    bar_->setTitle(kitchen_.nameFor(code));
    nameIconButton(chat_, state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat")));
    // The delivery quote is in cents and divided by 100 for moneyUsd, e.g. 150 cents shows as 1.5
    // dollars.
    line_->setText(kitchen_.areaFor(code) + dot + QString::number(kitchen_.minutes) +
                   state_.pick(QStringLiteral(" នាទី"), QStringLiteral(" min")) + dot +
                   state_.pick(QStringLiteral("ដឹក "), QStringLiteral("Delivery ")) +
                   moneyUsd(static_cast<double>(state_.deliveryQuoteOf(kitchen_).cents) / 100.0));

    const QString add = state_.pick(QStringLiteral("បន្ថែម"), QStringLiteral("Add"));
    const QString less = state_.pick(QStringLiteral("ដកមួយ"), QStringLiteral("Remove one"));
    const QString more = state_.pick(QStringLiteral("បន្ថែមមួយ"), QStringLiteral("Add one"));
    for (const DishRow& r : rows_) {
        const int n = state_.countOf(r.dish->id);
        r.name->setText(r.dish->nameFor(code));
        r.detail->setText(r.dish->detailFor(code));
        r.add->setText(add);
        // A dish not yet in the cart shows only Add; once counted, it shows the minus, count and
        // plus counter instead.
        r.add->setVisible(n == 0);
        r.counter->setVisible(n > 0);
        r.count->setText(QString::number(n));
        // Adding the dish name gives each minus and plus button a name distinct from the other
        // dishes' buttons.
        nameIconButton(r.minus, less + QStringLiteral(" · ") + r.dish->nameFor(code));
        nameIconButton(r.plus, more + QStringLiteral(" · ") + r.dish->nameFor(code));
    }

    const Kitchen* cart = state_.cartKitchen();
    // The cart shows only with at least one item from this kitchen; a cart from another kitchen
    // leaves both summary and bar hidden.
    const bool here = state_.itemCount() >= 1 && cart && cart->id == kitchen_.id;
    const bool wide = width() >= kWideWidth;
    // Wide windows show the side summary and narrow ones the foot bar, never both.
    summary_->setVisible(here && wide);
    cartBar_->setVisible(here && !wide);
    cartCount_->setText(QString::number(state_.itemCount()) +
                        state_.pick(QStringLiteral(" មុខ"), QStringLiteral(" items")) + dot +
                        moneyUsd(state_.totalUsd()));
    cartOrder_->setText(state_.pick(QStringLiteral("បញ្ជាទិញ"), QStringLiteral("Order")));
    cartBar_->setAccessibleName(cartCount_->text() + dot + cartOrder_->text());
}
