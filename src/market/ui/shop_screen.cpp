/*
 * A screen for one business, found by id in state_.businesses each time business() runs. If the
 * business is missing, only the bar title "Shop" shows. refresh() runs from the constructor, the
 * state watch and the market publisher's passed signal. It rewrites all texts, sets the market
 * line through showMarket(), and matches item cards to the current items by id. Chat opens a room
 * chosen by whether the shop is live, and complain() is a coroutine that waits for a dialog before
 * filing a report.
 */
#include "market/ui/shop_screen.h"

#include "app/ui/icon_name.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/snack.h"
#include "app/ui/theme.h"
#include "home/ui/desk_icons.h"
#include "market/listing_words.h"
#include "market/market_link.h"
#include "market/ui/add_item_screen.h"
#include "market/ui/complaint_dialog.h"
#include "market/ui/market_scope.h"
#include "market/ui/order_list.h"
#include "market/ui/shop_item_card.h"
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

ShopScreen::ShopScreen(MivoState& state, QString businessId, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , businessId_(std::move(businessId)) {
    setObjectName(QStringLiteral("shop_screen"));
    bar_ = new ScreenBar(this);
    // The bar icon and the chat_ button both call openChat(), and both are hidden with the body
    // when the business is missing.
    chatIcon_ =
        SP::iconButton(bar_, QStringLiteral("shop_chat"), deskIcon(DeskIcon::chat, MivoTheme::ink));
    connect(chatIcon_, &QToolButton::clicked, this, &ShopScreen::openChat);
    bar_->addAction(chatIcon_);
    QVBoxLayout* column = SP::routeColumn(this, bar_, 840);
    // All business content sits in body_, so refresh() can hide it in one call.
    body_ = new QWidget(column->parentWidget());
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
    layout->addWidget(new ReplyMark(state_, businessId_, body_));
    auto* buttons = new QHBoxLayout;
    complaint_ = SP::button(body_, QStringLiteral("consumer_report"), "outlined");
    addItem_ = SP::button(body_, QStringLiteral("add_item"), "main");
    chat_ = SP::button(body_, QStringLiteral("shop_chat_button"), "tonal");
    for (QPushButton* b : {complaint_, addItem_, chat_})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(complaint_, &QPushButton::clicked, this, [this] { complain(); });
    connect(addItem_, &QPushButton::clicked, this, [this] {
        // If no Navigator is found, the click does nothing.
        if (Navigator* nav = Navigator::of(this))
            nav->push(new AddItemScreen(state_, businessId_));
    });
    connect(chat_, &QPushButton::clicked, this, &ShopScreen::openChat);
    market_ = SP::line(body_, QStringLiteral("shop_market"));
    layout->addWidget(market_);
    // This stays empty until showMarket() adds the order list, keeping that list between the
    // market line and the items.
    ordersSlot_ = new QVBoxLayout;
    layout->addLayout(ordersSlot_);
    items_ = new QVBoxLayout;
    items_->setSpacing(8);
    layout->addLayout(items_);
    noItems_ = SP::line(body_, QStringLiteral("no_items"));
    layout->addWidget(noItems_);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

// This is a linear search. The returned pointer points into state_.businesses and is used within
// the calling method, never stored.
const BusinessListing* ShopScreen::business() const {
    for (const BusinessListing& b : state_.businesses)
        if (b.id == businessId_)
            return &b;
    return nullptr;
}

void ShopScreen::openChat() {
    // Once on the market, the room is the one its buyers reach: its market id.
    if (const BusinessListing* b = business())
        openChatScreen(this, b->published == QLatin1String("live") ? b->serviceId : b->id, b->name,
                       std::nullopt, 0);
}

void ShopScreen::showMarket(const BusinessListing& b) {
    // The link is null when the screen is not under a MarketScope. The market line is then hidden
    // and no order list is made.
    MarketLink* link = MarketScope::find(this);
    const bool live = b.published == QLatin1String("live");
    const std::optional<QString> refused =
        link ? link->publisher().refusal(b.serviceId) : std::nullopt;
    // Signed in means a session with a token that is present and not empty.
    const bool signedIn =
        state_.session && state_.session->token && !state_.session->token->isEmpty();
    QString text;
    // Branch order matters: live wins over a refusal, and a refusal wins over the signed-in
    // waiting text.
    if (live)
        text = state_.pick(QStringLiteral("នៅលើផ្សារ Mivo៖ អ្នកទិញអាចរកឃើញ និងកម្មង់ពីហាងនេះ។"),
                           QStringLiteral("On the Mivo market: buyers can find this shop and "
                                          "order from it."));
    else if (refused)
        text = state_.pick(QStringLiteral("ផ្សារមិនទទួលហាងនេះទេ៖ "),
                           QStringLiteral("The market did not take this shop: ")) +
               ListingWords::_businessError(AppLocalizations::of(state_.lang()), *refused);
    else if (signedIn)
        text = state_.pick(QStringLiteral("កំពុងដាក់លើផ្សារ Mivo…"),
                           QStringLiteral("Putting the shop on the Mivo market…"));
    else
        text = state_.pick(QStringLiteral("ចូលគណនី ដើម្បីដាក់ហាងនេះលើផ្សារ ឱ្យអ្នកទិញឃើញ។"),
                           QStringLiteral("Sign in to put this shop on the market for buyers."));
    market_->setVisible(link != nullptr);
    market_->setText(text);
    // showMarket() runs on every refresh. Without UniqueConnection, each run would add another
    // connection, and one passed signal would trigger refresh() many times.
    if (link)
        connect(&link->publisher(), &MarketPublisher::passed, this, &ShopScreen::refresh,
                Qt::UniqueConnection);
    // The order list is built at most once, the first time the shop is live with a link. The
    // orders_ check prevents later refreshes from stacking copies.
    if (link && live && !orders_) {
        const QString id = b.serviceId;
        orders_ = new OrderList(
            *link, QStringLiteral("shop_orders"), QStringLiteral("ការកម្មង់មកហាងនេះ"),
            QStringLiteral("Orders to this shop"),
            [id](MarketLink& m) {
                // The list callback keeps only the listing's orders for which sells() is true,
                // using the serviceId captured when the list was built.
                std::vector<MarketOrder> sold;
                for (const MarketOrder& o : m.orders().ofListing(id))
                    if (m.orders().sells(o))
                        sold.push_back(o);
                return sold;
            },
            body_);
        ordersSlot_->addWidget(orders_);
    }
}

void ShopScreen::refresh() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    const BusinessListing* b = business();
    // With no business, the body and chat icon are hidden and the method returns after setting the
    // generic title.
    body_->setVisible(b != nullptr);
    chatIcon_->setVisible(b != nullptr);
    nameIconButton(chatIcon_, pick("ជជែក", "Chat"));
    if (!b) {
        bar_->setTitle(pick("ហាង", "Shop"));
        return;
    }
    const QString dot = QStringLiteral(" · ");
    bar_->setTitle(b->name);
    kindLine_->setText(b->kind + dot + b->cityId);
    // The seller line is hidden when the name is empty, though its text is still set.
    sellerLine_->setVisible(!b->sellerName.isEmpty());
    sellerLine_->setText(b->sellerName + dot + b->sellerPhone);
    payNotice_->setText(pick("បង់តាម ABA Pay, Bakong, ACLEDA, Wing Bank, សាច់ប្រាក់ ឬ Visa, "
                             "Mastercard, Discover, UnionPay និង Alipay តាម Stripe។ "
                             "Mivo មិនកាន់សមតុល្យ។",
                             "Pay with ABA Pay, Bakong, ACLEDA, Wing Bank, cash, or Visa, "
                             "Mastercard, Discover, UnionPay, and Alipay through Stripe. Mivo does "
                             "not hold a balance."));
    complaint_->setText(pick("តវ៉ា", "Complaint"));
    addItem_->setText(pick("បន្ថែមទំនិញ", "Add item"));
    showMarket(*b);
    chat_->setText(pick("ជជែក", "Chat"));

    // Cards are matched by item id. Each match is moved from cards_ into kept and updated through
    // setItem(). Ids without a card get a new one, and anything left in cards_ afterwards is
    // deleted. For example, old {a, b} and new {b, c} reuse b, create c and delete a.
    const std::vector<ShopItem> items = state_.itemsFor(businessId_);
    std::map<QString, ShopItemCard*> kept;
    for (const ShopItem& item : items) {
        ShopItemCard* card = nullptr;
        if (auto it = cards_.find(item.id); it != cards_.end()) {
            card = it->second;
            cards_.erase(it);
            card->setItem(item);
        } else {
            card = new ShopItemCard(state_, item, body_);
            connect(card, &ShopItemCard::removed, this, [this] {
                showSnack(this, state_.pick(QStringLiteral("ទំនិញត្រូវបានដក។"),
                                            QStringLiteral("The item was removed.")));
            });
        }
        kept.emplace(item.id, card);
    }
    for (auto& [id, card] : cards_) {
        card->hide();
        // Detaching hides the card from body_ at once. deleteLater avoids destroying a card while
        // its own remove click, which may have started this refresh, is still running.
        card->setParent(nullptr);
        card->deleteLater();
    }
    cards_ = std::move(kept);
    // Deleting the taken layout items leaves the widgets alive. The cards are then re-added in the
    // order itemsFor() returned.
    while (items_->count() > 0)
        delete items_->takeAt(0);
    for (const ShopItem& item : items)
        items_->addWidget(cards_.at(item.id));
    noItems_->setVisible(items.empty());
    noItems_->setText(pick("មិនទាន់មានទំនិញ។", "No items yet."));
}

// The dialog may outlive the screen, so self is checked after the wait. An empty note means
// nothing was sent, and no report is filed.
QCoro::Task<> ShopScreen::complain() {
    const QPointer<ShopScreen> self(this);
    const QPointer<QWidget> parent(this);
    const std::optional<QString> note = co_await askComplaint(parent, state_);
    if (!self || !note)
        co_return;
    PartnerTrust::fileConsumerReport(state_, businessId_, *note);
    showSnack(this, state_.pick(QStringLiteral("ការតវ៉ាត្រូវបានកត់ត្រា។ Mivo នឹងពិនិត្យ។"),
                                QStringLiteral("The complaint is recorded. Mivo will review it.")));
}
