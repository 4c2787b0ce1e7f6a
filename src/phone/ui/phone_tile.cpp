/*
 * Draws a clickable tile as a rounded card holding two plain-text labels, with its own painting
 * for the pressed, hovered, focused and disabled looks.
 */
#include "phone/ui/phone_tile.h"

#include "app/ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PhoneTile::PhoneTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(2);
    title_ = new QLabel(title, this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    subtitle_ = new QLabel(subtitle, this);
    for (QLabel* label : {title_, subtitle_}) {
        // The labels let mouse events through so presses reach the button beneath them. Plain text
        // keeps any markup in a name from being rendered.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    subtitle_->setStyleSheet(QStringLiteral("color: rgba(26,20,16,160);"));
}

QString PhoneTile::title() const {
    return title_->text();
}

QString PhoneTile::subtitle() const {
    return subtitle_->text();
}

void PhoneTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the antialiased outline inside the widget, so it is not half
    // clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = MivoTheme::card;
    if (isEnabled() && (isDown() || underMouse()))
        fill = QColor(0xF3, 0xDC, 0xD8);
    QColor outline = MivoTheme::ink;
    // Focus gives a stronger, two-pixel outline. A disabled tile is filled with the surface colour
    // whether or not it is pressed or hovered.
    outline.setAlpha(hasFocus() ? 0x80 : MivoTheme::cardOutlineAlpha);
    p.setPen(QPen(outline, hasFocus() ? 2 : 1));
    p.setBrush(isEnabled() ? fill : MivoTheme::surface);
    p.drawRoundedRect(box, 12, 12);
}
