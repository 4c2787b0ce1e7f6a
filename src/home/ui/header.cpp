/*
 * The desk's top bar: the app name, an emergency button, a language toggle, and chat and account
 * buttons. The constructor wires each button to its route or to the locale toggle. rebuild()
 * renames the buttons for the current language on every store notification and changes the account
 * sign to a car while the user is driving.
 */
#include "home/ui/header.h"

#include "app/ui/icon_name.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/theme.h"
#include "home/ui/desk_icons.h"
#include "home/ui/routes.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Builds a 24-pixel auto-raised icon button. The sign's name is stored in the "iconName" property
// so rebuild() can tell which icon is showing.
QToolButton* iconButton(QWidget* parent, const char* id, DeskIcon icon, const QColor& colour) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(id));
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setIcon(deskIcon(icon, colour));
    b->setProperty("iconName", deskIconName(icon));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

Header::Header(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("desk_header"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(QStringLiteral("Mivo"), this);
    name->setObjectName(QStringLiteral("desk_name"));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 22pt; font-weight: bold;")
                            .arg(MivoTheme::primary.name()));
    care_ = iconButton(this, "service_care", DeskIcon::hospital, MivoTheme::primary);
    connect(care_, &QToolButton::clicked, this, [this] { Routes::openCare(this, state_); });
    language_ = new QPushButton(this);
    language_->setObjectName(QStringLiteral("locale_toggle"));
    language_->setFlat(true);
    language_->setStyleSheet(QStringLiteral("font-size: 13pt; padding: 4px 10px;"));
    language_->setCursor(Qt::PointingHandCursor);
    connect(language_, &QPushButton::clicked, this, [this] { state_.toggleLocale(); });
    chat_ = iconButton(this, "front_chat", DeskIcon::chat, MivoTheme::ink);
    connect(chat_, &QToolButton::clicked, this, [this] { Routes::openFrontChat(this, state_); });
    account_ = iconButton(this, "account_button", DeskIcon::person, MivoTheme::ink);
    connect(account_, &QToolButton::clicked, this, [this] { Routes::openAccount(this, state_); });

    layout->addWidget(name);
    layout->addWidget(care_);
    layout->addStretch();
    layout->addWidget(language_);
    layout->addWidget(chat_);
    layout->addWidget(account_);
    MivoScope::watch(this, state_, [this] { rebuild(); });
    rebuild();
}

void Header::rebuild() {
    nameIconButton(care_, state_.pick(QStringLiteral("សង្គ្រោះបន្ទាន់"), QStringLiteral("Emergency")));
    // Unlike the other pick calls, the first choice here is "EN", so the button names the other
    // language, the one a click switches to.
    language_->setText(state_.pick(QStringLiteral("EN"), QStringLiteral("ខ្មែរ")));
    nameIconButton(chat_, state_.pick(QStringLiteral("ជជែក"), QStringLiteral("Chat")));
    nameIconButton(account_, state_.pick(QStringLiteral("គណនី"), QStringLiteral("Account")));
    const DeskIcon who = state_.driving ? DeskIcon::car : DeskIcon::person;
    // The icon is re-rendered only when the sign actually changes, not on every notification; the
    // stored "iconName" property is kept in step with it.
    if (account_->property("iconName").toString() != deskIconName(who)) {
        account_->setIcon(deskIcon(who, MivoTheme::ink));
        account_->setProperty("iconName", deskIconName(who));
    }
}
