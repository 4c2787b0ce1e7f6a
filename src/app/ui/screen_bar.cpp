/*
 * Builds a title bar row from a hidden back button, a stretching title label and any action
 * widgets appended later. The bar finds its store lazily in showEvent by walking up its parents
 * for a direct MivoScope child. It then names the back button in that store's language and renames
 * it whenever the store changes. The back button's visibility is recomputed on every show from the
 * Navigator's depth.
 */
#include "app/ui/screen_bar.h"

#include "app/ui/icon_name.h"
#include "app/ui/line_icons.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "model/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

ScreenBar::ScreenBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("title_bar"));
    setAttribute(Qt::WA_StyledBackground);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 6, 12, 6);
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("title_back"));
    back_->setIcon(LineIcons::back());
    back_->setIconSize(QSize(22, 22));
    back_->setAutoRaise(true);
    back_->setFixedSize(36, 36);
    back_->hide();
    // The navigator is looked up at click time, so a click does nothing while the bar sits outside
    // any navigator.
    connect(back_, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    });
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("title_text"));
    row_->addWidget(back_);
    row_->addWidget(title_, 1);
}

void ScreenBar::setTitle(const QString& title) {
    title_->setText(title);
}

QString ScreenBar::title() const {
    return title_->text();
}

void ScreenBar::addAction(QWidget* button) {
    row_->addWidget(button);
}

void ScreenBar::nameBack() {
    // Until a store has been found, the name falls back to English.
    nameIconButton(back_, state_ ? state_->pick(QStringLiteral("ថយក្រោយ"), QStringLiteral("Back"))
                                 : QStringLiteral("Back"));
}

void ScreenBar::showEvent(QShowEvent* event) {
    // The bar learns the store, and so the language, once it is inside the window.
    if (!state_)
        for (const QWidget* w = this; w; w = w->parentWidget())
            if (auto* scope = w->findChild<MivoScope*>(QString(), Qt::FindDirectChildrenOnly)) {
                state_ = &scope->state();
                // This runs once only, because state_ is set here and the search is skipped on
                // later shows.
                MivoScope::watch(this, *state_, [this] { nameBack(); });
                break;
            }
    nameBack();
    const Navigator* nav = Navigator::of(this);
    // Shown only when more than one route is stacked and the bar is not inside the widget at index
    // 0. For example, at depth 2 a bar in route 1 shows it, while a bar in route 0 hides it.
    back_->setVisible(nav && nav->depth() > 1 && !nav->widget(0)->isAncestorOf(this));
    QWidget::showEvent(event);
}
