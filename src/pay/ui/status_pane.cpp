/*
 * Shows one state of the payment pane at a time: a drawn icon, a bold centred title, an optional
 * message and an optional button. showState replaces all four together and stores the button's
 * action, which the single click connection made in the constructor calls; the pane then shows
 * itself. Icons are painted in code at the widget's pixel ratio instead of loaded from image
 * files.
 */
#include "pay/ui/status_pane.h"

#include "app/ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 40;

QPixmap drawIcon(StatusPane::Icon icon, qreal ratio) {
    // The pixmap is sized in device pixels and tagged with the ratio, so on a 2x screen it holds
    // 80 by 80 pixels but lays out as 40 by 40, and the drawing coordinates below stay in the
    // 40-unit space.
    QPixmap pixmap(QSize(kIconSide, kIconSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the error icon uses the error colour; the bag and code icons use ink.
    const QColor colour = icon == StatusPane::Icon::error ? MivoTheme::error : MivoTheme::ink;
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (icon) {
    case StatusPane::Icon::bag: {
        p.drawRoundedRect(QRectF(7, 14, 26, 22), 3, 3);
        QPainterPath handle;
        handle.moveTo(14, 17);
        handle.lineTo(14, 11);
        // The arc starts at the left of its box and sweeps over the top to the right, joining the
        // handle lines at x 14 and x 26 into an arch above the bag.
        handle.arcTo(QRectF(14, 4, 12, 14), 180, -180);
        handle.lineTo(26, 17);
        p.drawPath(handle);
        break;
    }
    // Three outlined squares stand for a code's corner markers and three small filled blocks for
    // its data.
    case StatusPane::Icon::qr:
        for (QPointF corner : {QPointF(5, 5), QPointF(23, 5), QPointF(5, 23)})
            p.drawRect(QRectF(corner, QSizeF(12, 12)));
        p.setBrush(colour);
        p.drawRect(QRectF(25, 25, 4, 4));
        p.drawRect(QRectF(31, 31, 4, 4));
        p.drawRect(QRectF(31, 23, 4, 2));
        break;
    case StatusPane::Icon::error:
        p.drawEllipse(QRectF(5, 5, 30, 30));
        p.drawLine(QPointF(20, 12), QPointF(20, 22));
        p.drawPoint(QPointF(20, 28));
        break;
    }
    return pixmap;
}

} // namespace

StatusPane::StatusPane(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pay_status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 32, 16, 32);
    layout->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("pay_status_title"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("pay_status_message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("pay_status_button"));
    button_->setProperty("role", QStringLiteral("tonal"));
    // The action is read at click time, so a later showState changes what the same button does
    // without reconnecting.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (action_)
            action_();
    });
    layout->addWidget(icon_);
    layout->addWidget(title_);
    layout->addWidget(message_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void StatusPane::showState(Icon icon, const QString& title, const QString& message,
                           const QString& buttonText, std::function<void()> action) {
    // Redrawn on every call so the icon matches the current pixel ratio.
    icon_->setPixmap(drawIcon(icon, devicePixelRatioF()));
    title_->setText(title);
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    action_ = std::move(action);
    button_->setText(buttonText);
    // The button is hidden when either the text or the action is missing, so an action without a
    // label can never be triggered.
    button_->setVisible(!buttonText.isEmpty() && action_);
    show();
}
