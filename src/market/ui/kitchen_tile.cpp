/*
 * Builds one kitchen card as a row: a bowl badge with the name's initial, then a column of name,
 * info line and reply mark, then a chat button and the rating. The state's language picks which
 * localized name and area are shown, and all texts are fixed at construction. The tap handler goes
 * to markTile for the whole frame. The chat handler is only connected when given.
 */
#include "market/ui/kitchen_tile.h"

#include "app/ui/icon_name.h"
#include "app/ui/theme.h"
#include "app/ui/tile_access.h"
#include "home/desk_text.h"
#include "home/ui/desk_icons.h"
#include "home/ui/mivo_art.h"
#include "model/state.h"
#include "pay/money.h"
#include "talk/ui/reply_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

KitchenTile::KitchenTile(const Kitchen& kitchen, MivoState& state, std::function<void()> onTap,
                         std::function<void()> onChat, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("kitchen_") + kitchen.id);
    setProperty("card", true);
    // Any language other than km falls back to the en name and area.
    const QString code =
        state.lang() == LocaleCode::km ? QStringLiteral("km") : QStringLiteral("en");
    const QString name = kitchen.nameFor(code);
    markTile(this, name, std::move(onTap));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    auto* badge = new MivoArt(MivoScene::bowl, 12, this);
    badge->setFixedSize(52, 52);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // The badge's layout centres the initial over the bowl art.
    auto* initial = new QLabel(_initial(name), badge);
    initial->setObjectName(QStringLiteral("kitchen_initial"));
    initial->setAlignment(Qt::AlignCenter);
    // Transparent background so the art shows around the white letter.
    initial->setStyleSheet(QStringLiteral(
        "color: #FFFFFF; font-weight: bold; font-size: 18pt; background: transparent;"));
    badgeLayout->addWidget(initial);
    layout->addWidget(badge);

    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("kitchen_name"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    const QString dot = QStringLiteral(" · ");
    auto* line =
        new QLabel(kitchen.areaFor(code) + dot + QString::number(kitchen.minutes) +
                       state.pick(QStringLiteral(" នាទី"), QStringLiteral(" min")) + dot +
                       state.pick(QStringLiteral("ដឹក "), QStringLiteral("Delivery ")) +
                       moneyUsd(static_cast<double>(state.deliveryQuoteOf(kitchen).cents) / 100.0),
                   this);
    line->setObjectName(QStringLiteral("kitchen_line"));
    line->setWordWrap(true);
    words->addWidget(title);
    words->addWidget(line);
    words->addWidget(new ReplyMark(state, kitchen.id, this));
    // Stretch 1 lets the words take the spare width, pushing chat and rating to the right edge.
    layout->addLayout(words, 1);

    auto* chat = new QToolButton(this);
    chat->setObjectName(QStringLiteral("kitchen_chat"));
    chat->setAutoRaise(true);
    chat->setIconSize(QSize(22, 22));
    chat->setIcon(deskIcon(DeskIcon::chat, MivoTheme::ink));
    nameIconButton(chat, state.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat")));
    // Without onChat the button is still shown but does nothing.
    if (onChat)
        connect(chat, &QToolButton::clicked, this, [onChat = std::move(onChat)] { onChat(); });
    layout->addWidget(chat);
    // One decimal place: a rating of 4 shows as "4.0".
    auto* rating = new QLabel(QString::number(kitchen.rating, 'f', 1), this);
    rating->setObjectName(QStringLiteral("kitchen_rating"));
    rating->setFont(bold);
    layout->addWidget(rating);
}
