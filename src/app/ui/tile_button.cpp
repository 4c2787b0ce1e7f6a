/*
 * Builds a push button whose content is a layout of labels: an optional icon, a bold title over a
 * subtitle, and bold trailing text. The labels let mouse events through to the button. The size
 * hints come from that layout rather than the button's own text, which stays empty. setTexts keeps
 * the accessible name and description in step with the labels.
 */
#include "app/ui/tile_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* part(QWidget* parent, const char* id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    // Clicks on a label fall through to the button, so the whole tile presses.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TileButton::TileButton(const QString& id, QWidget* parent)
    : QPushButton(parent) {
    setObjectName(id);
    setProperty("tile", true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    sign_ = part(this, "tile_sign");
    // The sign stays hidden, and takes no space, until setSign is called.
    sign_->hide();
    row->addWidget(sign_);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    title_ = part(this, "tile_title");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    subtitle_ = part(this, "tile_subtitle");
    words->addWidget(title_);
    words->addWidget(subtitle_);
    row->addLayout(words, 1);
    trailing_ = part(this, "tile_trailing");
    trailing_->setFont(bold);
    row->addWidget(trailing_);
}

void TileButton::setSign(const QIcon& icon) {
    sign_->setPixmap(icon.pixmap(24, 24));
    sign_->show();
}

void TileButton::setTexts(const QString& title, const QString& subtitle, const QString& trailing) {
    title_->setText(title);
    subtitle_->setText(subtitle);
    // An empty subtitle hides its label, so no blank line is reserved under the title.
    subtitle_->setVisible(!subtitle.isEmpty());
    trailing_->setText(trailing);
    setAccessibleName(title);
    // The parts are joined with a space even when one is empty: subtitle "" with trailing "5"
    // gives " 5".
    setAccessibleDescription(subtitle + QLatin1Char(' ') + trailing);
}

QString TileButton::title() const {
    return title_->text();
}

QString TileButton::subtitle() const {
    return subtitle_->text();
}

QString TileButton::trailing() const {
    return trailing_->text();
}

QSize TileButton::sizeHint() const {
    // Assumes the layout built in the constructor is still set.
    return layout()->sizeHint();
}

QSize TileButton::minimumSizeHint() const {
    return layout()->minimumSize();
}
