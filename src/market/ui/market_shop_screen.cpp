/*
 * Shows one shop fetched from the market API, with its items a page at a time, the buyer's orders
 * there, a complaint button and chat. The constructor builds every widget once. refresh() only
 * sets texts and visibility from phase_, shop_, cards_, nextItems_ and loadingItems_, and runs
 * again on each state change. _loadShop() resets everything and bumps generation_, so a load still
 * running from before sees a different generation and drops its result. _loadItems() reads the
 * current generation without bumping it, so a new shop load also makes a pending page stale.
 */
#include "market/ui/market_shop_screen.h"

#include "app/ui/icon_name.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/snack.h"
#include "app/ui/theme.h"
#include "home/ui/desk_icons.h"
#include "market/market_config.h"
#include "market/market_link.h"
#include "market/ui/complaint_dialog.h"
#include "market/ui/market_item_card.h"
#include "market/ui/order_list.h"
#include "model/state.h"
#include "rides/partner_trust.h"
#include "talk/ui/chat_screen.h"
#include "talk/ui/reply_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace SP = ScreenParts;

MarketShopScreen::MarketShopScreen(MivoState& state, MarketLink& market, PreviewCache& previews,
                                   QString shopId, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , market_(market)
    , previews_(previews)
    , shopId_(std::move(shopId)) {
    setObjectName(QStringLiteral("market_shop_screen"));
    bar_ = new ScreenBar(this);
    chatIcon_ =
        SP::iconButton(bar_, QStringLiteral("shop_chat"), deskIcon(DeskIcon::chat, MivoTheme::ink));
    connect(chatIcon_, &QToolButton::clicked, this, &MarketShopScreen::openChat);
    bar_->addAction(chatIcon_);
    QVBoxLayout* column = SP::routeColumn(this, bar_, 840);
    QWidget* host = column->parentWidget();
    status_ = SP::line(host, QStringLiteral("market_shop_status"));
    retry_ = SP::button(host, QStringLiteral("market_shop_retry"), "outlined");
    connect(retry_, &QPushButton::clicked, this, [this] { _loadShop(); });
    column->addWidget(status_);
    column->addWidget(retry_, 0, Qt::AlignLeft);
    // Everything about the shop lives in body_, so refresh() can hide it all at once while
    // loading, when the shop is gone or after a failure.
    body_ = new QWidget(host);
    column->addWidget(body_);
    column->addStretch();

    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    kindLine_ = SP::line(body_, QStringLiteral("shop_kind"));
    sellerLine_ = SP::line(body_, QStringLiteral("shop_seller"));
    payNotice_ = SP::line(body_, QStringLiteral("shop_pay_notice"));
    for (QLabel* l : {kindLine_, sellerLine_, payNotice_})
        layout->addWidget(l);
    markSlot_ = new QVBoxLayout;
    layout->addLayout(markSlot_);
    markSlot_->addWidget(new ReplyMark(state_, shopId_, body_));
    auto* buttons = new QHBoxLayout;
    complaint_ = SP::button(body_, QStringLiteral("consumer_report"), "outlined");
    chat_ = SP::button(body_, QStringLiteral("shop_chat_button"), "tonal");
    buttons->addWidget(complaint_);
    buttons->addWidget(chat_);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(complaint_, &QPushButton::clicked, this, [this] { complain(); });
    connect(chat_, &QPushButton::clicked, this, &MarketShopScreen::openChat);
    // The pick function captures a copy of the id, not this, so OrderList can call it on its own
    // whenever the order book changes.
    const QString id = shopId_;
    // Shows only orders on this listing that the order book says this user buys. OrderList hides
    // itself when the function returns none.
    orders_ = new OrderList(
        market_, QStringLiteral("shop_orders"), QStringLiteral("ការកម្មង់របស់អ្នកនៅហាងនេះ"),
        QStringLiteral("Your orders here"),
        [id](MarketLink& m) {
            std::vector<MarketOrder> mine;
            for (const MarketOrder& o : m.orders().ofListing(id))
                if (m.orders().buys(o))
                    mine.push_back(o);
            return mine;
        },
        body_);
    layout->addWidget(orders_);
    items_ = new QVBoxLayout;
    items_->setSpacing(8);
    layout->addLayout(items_);
    noItems_ = SP::line(body_, QStringLiteral("no_items"));
    layout->addWidget(noItems_);
    more_ = SP::button(body_, QStringLiteral("more_items"), "outlined");
    connect(more_, &QPushButton::clicked, this, &MarketShopScreen::moreItems);
    layout->addWidget(more_, 0, Qt::AlignLeft);

    // Reruns refresh() on each state change, so the texts follow the chosen language.
    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
    _loadShop();
}

// Does nothing until a shop has loaded. The chat room is keyed by the shop's id.
void MarketShopScreen::openChat() {
    if (shop_)
        openChatScreen(this, shop_->id, shop_->name, std::nullopt, 0);
}

void MarketShopScreen::refresh() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    // Ready needs both the phase and a shop. A ready phase with no shop still shows the status
    // line instead of the body.
    const bool ready = phase_ == Phase::ready && shop_;
    body_->setVisible(ready);
    chatIcon_->setVisible(ready);
    nameIconButton(chatIcon_, pick("ជជែក", "Chat"));
    status_->setVisible(!ready);
    // Retry shows only for failed. A gone shop gets its message but no retry button.
    retry_->setVisible(phase_ == Phase::failed);
    retry_->setText(pick("ព្យាយាមម្ដងទៀត", "Try again"));
    switch (phase_) {
    case Phase::loading:
        status_->setText(pick("កំពុងផ្ទុកហាង…", "Loading the shop…"));
        break;
    case Phase::gone:
        status_->setText(pick("ហាងនេះលែងនៅលើ Mivo ហើយ។", "This shop is no longer on Mivo."));
        break;
    case Phase::failed:
        status_->setText(pick("មិនអាចផ្ទុកហាងបានទេ។", "Could not load the shop."));
        break;
    // For ready the status text is left as it was, because the label is hidden then.
    case Phase::ready:
        break;
    }
    if (!ready) {
        bar_->setTitle(pick("ហាង", "Shop"));
        return;
    }
    const QString dot = QStringLiteral(" · ");
    bar_->setTitle(shop_->name);
    const MarketConfig& market = MarketConfig::cambodia();
    // Falls back to the raw city id when the market config does not know that city.
    const QString city = market.hasCity(shop_->cityId)
                             ? market.city(shop_->cityId).nameFor(state_.locale)
                             : shop_->cityId;
    kindLine_->setText(shop_->kind + dot + city);
    // The seller line hides when no seller name is set, even if a phone number is.
    sellerLine_->setVisible(!shop_->sellerName.isEmpty());
    sellerLine_->setText(shop_->sellerName + dot + shop_->sellerPhone);
    payNotice_->setText(pick("បង់តាម ABA Pay, Bakong, ACLEDA, Wing Bank, សាច់ប្រាក់ ឬ Visa, "
                             "Mastercard, Discover, UnionPay និង Alipay តាម Stripe។ "
                             "Mivo មិនកាន់សមតុល្យ។",
                             "Pay with ABA Pay, Bakong, ACLEDA, Wing Bank, cash, or Visa, "
                             "Mastercard, Discover, UnionPay, and Alipay through Stripe. Mivo does "
                             "not hold a balance."));
    complaint_->setText(pick("តវ៉ា", "Complaint"));
    chat_->setText(pick("ជជែក", "Chat"));
    // No items yet shows only once no page fetch is running, so it does not appear while a page is
    // on its way.
    noItems_->setVisible(cards_.empty() && !loadingItems_);
    noItems_->setText(pick("មិនទាន់មានទំនិញ។", "No items yet."));
    // More items stays visible while the last page gave a next cursor, and is disabled during a
    // page fetch.
    more_->setVisible(!nextItems_.isEmpty());
    more_->setEnabled(!loadingItems_);
    more_->setText(pick("ទំនិញបន្ថែម", "More items"));
}

QCoro::Task<> MarketShopScreen::_loadShop() {
    // Bumping the generation marks every earlier load, shop or page, as stale.
    const int generation = ++generation_;
    phase_ = Phase::loading;
    shop_.reset();
    nextItems_.clear();
    // Old cards go through deleteLater rather than an immediate delete, and cards_ is emptied so
    // itemsShown() drops to zero at once.
    for (QWidget* card : cards_)
        card->deleteLater();
    cards_.clear();
    refresh();
    // After each co_await the QPointer tells whether the screen was destroyed meanwhile.
    const QPointer<MarketShopScreen> self(this);
    const MarketApi api = market_.api();
    // The screen may close while a call runs: nothing of it is read after one.
    const QString shopId = shopId_;
    std::optional<MarketShop> shop;
    MarketApi::ItemPage page;
    Phase phase = Phase::ready;
    // Both calls must succeed for the ready phase. A failure on the first items page also marks
    // the whole shop as failed.
    try {
        shop = co_await api.shop(shopId);
        page = co_await api.items(shopId, QString());
    } catch (const AuthApiException& e) {
        // The codes shop_gone and not_found mean the shop no longer exists. Any other code, or any
        // other exception, counts as a failure that can be retried.
        phase = e.code() == QLatin1String("shop_gone") || e.code() == QLatin1String("not_found")
                    ? Phase::gone
                    : Phase::failed;
    } catch (...) {
        phase = Phase::failed;
    }
    // Drops the result if the screen is gone or a newer load has begun. loaded() is not emitted in
    // that case.
    if (!self || generation != self->generation_)
        co_return;
    phase_ = phase;
    // For gone or failed, shop_ stays empty and the body stays hidden.
    if (phase == Phase::ready) {
        shop_ = shop;
        nextItems_ = page.next;
        addCards(page.items);
    }
    refresh();
    emit loaded();
}

// Ignores the click while a page is loading or when no cursor remains.
void MarketShopScreen::moreItems() {
    if (!loadingItems_ && !nextItems_.isEmpty())
        _loadItems();
}

// loadingItems_ disables More items until this page comes back.
QCoro::Task<> MarketShopScreen::_loadItems() {
    loadingItems_ = true;
    refresh();
    // Takes the current generation without bumping it, so a shop reload during this fetch makes
    // the result stale.
    const int generation = generation_;
    const QPointer<MarketShopScreen> self(this);
    const MarketApi api = market_.api();
    std::optional<MarketApi::ItemPage> page;
    // Any failure leaves page empty and shows a snack below. nextItems_ is kept, so the same page
    // can be asked for again.
    try {
        page = co_await api.items(shopId_, nextItems_);
    } catch (...) {
    }
    if (!self || generation != self->generation_)
        co_return;
    loadingItems_ = false;
    if (page) {
        nextItems_ = page->next;
        addCards(page->items);
    } else {
        showSnack(this, state_.pick(QStringLiteral("មិនអាចផ្ទុកទំនិញបានទេ។ សូមព្យាយាមម្តងទៀត។"),
                                    QStringLiteral("Could not load the items. Try again.")));
    }
    refresh();
    emit loaded();
}

void MarketShopScreen::addCards(const std::vector<MarketItem>& items) {
    // A seller looking at their own shop sees it as buyers do, without buying.
    const bool canBuy = !shop_ || !state_.session || state_.session->id != shop_->ownerId;
    // Cards are appended after the ones already in items_, so each new page follows the previous
    // one.
    for (const MarketItem& item : items) {
        auto* card = new MarketItemCard(state_, previews_, item, canBuy, body_);
        items_->addWidget(card);
        cards_.push_back(card);
    }
}

// The complaint is filed locally whenever the dialog returns a note. The API call is made only
// when the session holds a token.
QCoro::Task<> MarketShopScreen::complain() {
    const QPointer<MarketShopScreen> self(this);
    const QPointer<QWidget> parent(this);
    const std::optional<QString> note = co_await askComplaint(parent, state_);
    // Stops if the dialog was cancelled (no note) or if the screen closed while the dialog was
    // open.
    if (!self || !note)
        co_return;
    PartnerTrust::fileConsumerReport(state_, shopId_, *note);
    // The trust desk hears of it too when the buyer is signed in.
    const QString token =
        state_.session && state_.session->token ? *state_.session->token : QString();
    // Nothing here waits on the server's answer, so the snack shows right after the call is
    // started.
    if (!token.isEmpty())
        market_.api().complain(shopId_, note->trimmed(), token);
    showSnack(this, state_.pick(QStringLiteral("ការតវ៉ាត្រូវបានកត់ត្រា។ Mivo នឹងពិនិត្យ។"),
                                QStringLiteral("The complaint is recorded. Mivo will review it.")));
}
