/*
 * Draws one payment code as a QR symbol inside a white rounded box. setText encodes the text once
 * and asks for a repaint, and paintEvent scales the symbol to the largest whole-pixel module size
 * that fits the square area, centred in the widget.
 */
#include "pay/ui/qr_view.h"

#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kBorder = 2;
constexpr int kRadius = 12;
constexpr int kMaxSide = 320;

} // namespace

QrView::QrView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qr_code"));
    setMinimumSize(200, 200);
    setMaximumWidth(kMaxSide);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QrView::setText(const QString& text) {
    // Re-encoding is skipped only when the same text already produced a symbol; if the last encode
    // failed, the same text is tried again.
    if (text == text_ && symbol_)
        return;
    text_ = text;
    symbol_ = QrSymbol::encode(text);
    update();
}

QSize QrView::sizeHint() const {
    return QSize(kMaxSide, kMaxSide);
}

int QrView::heightForWidth(int width) const {
    return qMin(width, kMaxSide);
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath frame;
    frame.addRoundedRect(box.adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0),
                         kRadius, kRadius);
    p.fillPath(frame, Qt::white);
    p.setPen(QPen(MivoTheme::ink, kBorder));
    p.drawPath(frame);
    if (!symbol_)
        return;
    // Whole pixels per module keep the modules square and sharp for a scanner.
    const int modules = symbol_->width() + 2 * QrSymbol::kQuietZone;
    // Leaves the border plus two pixels of padding on each side. Example: a 25-module symbol with
    // a 4-module quiet zone is 33 modules; on a 320 side, inner is 312, unit 9, drawn 297, and the
    // 23 spare pixels are split to 11 on each side.
    const int inner = side - 2 * (kBorder + 2);
    // At least one pixel per module, so a symbol too large for the space spills past the box
    // instead of vanishing.
    const int unit = qMax(1, inner / modules);
    const int drawn = unit * modules;
    const int left = int(box.left()) + (side - drawn) / 2 + QrSymbol::kQuietZone * unit;
    const int top = int(box.top()) + (side - drawn) / 2 + QrSymbol::kQuietZone * unit;
    // Antialiasing is off for the modules so their edges fall on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < symbol_->width(); ++y)
        for (int x = 0; x < symbol_->width(); ++x)
            if (symbol_->dark(x, y))
                p.drawRect(left + x * unit, top + y * unit, unit, unit);
}
