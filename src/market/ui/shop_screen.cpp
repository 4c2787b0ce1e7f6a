#include "market/ui/shop_screen.h"

#include "app/ui/icon_name.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "app/ui/screen_bar.h"
#include "app/ui/screen_parts.h"
#include "app/ui/snack.h"
#include "app/ui/theme.h"
#include "home/ui/desk_icons.h"
#include "market/ui/add_item_screen.h"
#include "market/ui/shop_item_card.h"
#include "model/state.h"
#include "rides/partner_trust.h"
#include "talk/ui/chat_screen.h"
#include "talk/ui/reply_mark.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
    chatIcon_ =
        SP::iconButton(bar_, QStringLiteral("shop_chat"), deskIcon(DeskIcon::chat, MivoTheme::ink));
    connect(chatIcon_, &QToolButton::clicked, this, &ShopScreen::openChat);
    bar_->addAction(chatIcon_);
    QVBoxLayout* column = SP::routeColumn(this, bar_, 840);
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
        if (Navigator* nav = Navigator::of(this))
            nav->push(new AddItemScreen(state_, businessId_));
    });
    connect(chat_, &QPushButton::clicked, this, &ShopScreen::openChat);
    items_ = new QVBoxLayout;
    items_->setSpacing(8);
    layout->addLayout(items_);
    noItems_ = SP::line(body_, QStringLiteral("no_items"));
    layout->addWidget(noItems_);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

const BusinessListing* ShopScreen::business() const {
    for (const BusinessListing& b : state_.businesses)
        if (b.id == businessId_)
            return &b;
    return nullptr;
}

void ShopScreen::openChat() {
    if (const BusinessListing* b = business())
        openChatScreen(this, b->id, b->name, std::nullopt, 0);
}

void ShopScreen::refresh() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    const BusinessListing* b = business();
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
    chat_->setText(pick("ជជែក", "Chat"));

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
        card->setParent(nullptr);
        card->deleteLater();
    }
    cards_ = std::move(kept);
    while (items_->count() > 0)
        delete items_->takeAt(0);
    for (const ShopItem& item : items)
        items_->addWidget(cards_.at(item.id));
    noItems_->setVisible(items.empty());
    noItems_->setText(pick("មិនទាន់មានទំនិញ។", "No items yet."));
}

QCoro::Task<> ShopScreen::complain() {
    const auto pick = [this](const char* km, const char* en) {
        return state_.pick(QString::fromUtf8(km), QString::fromUtf8(en));
    };
    const QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("complaint_dialog"));
    dialog->setWindowTitle(pick("តវ៉ា", "Complaint"));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    QLabel* title = SP::bold(dialog, QString(), 1.2);
    title->setText(dialog->windowTitle());
    layout->addWidget(title);
    const QPointer<QLineEdit> field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("complaint_text"));
    field->setPlaceholderText(
        pick("ឧទាហរណ៍៖ មិនដាក់ទឹកស៊ីអ៊ីវ បន្ថែមម្ទេស", "e.g. no soy sauce, extra chilli"));
    field->setAccessibleName(dialog->windowTitle());
    field->setMinimumWidth(360);
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* close = SP::button(dialog, QStringLiteral("complaint_close"), "text");
    close->setText(pick("បិទ", "Close"));
    QPushButton* send = SP::button(dialog, QStringLiteral("complaint_send"), "main");
    send->setText(pick("តវ៉ា", "Complaint"));
    buttons->addWidget(close);
    buttons->addWidget(send);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(send, &QPushButton::clicked, dialog, &QDialog::accept);

    const QPointer<ShopScreen> self(this);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    const QString note = field ? field->text() : QString();
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    PartnerTrust::fileConsumerReport(state_, businessId_, note);
    showSnack(this, state_.pick(QStringLiteral("ការតវ៉ាត្រូវបានកត់ត្រា។ Mivo នឹងពិនិត្យ។"),
                                QStringLiteral("The complaint is recorded. Mivo will review it.")));
}
