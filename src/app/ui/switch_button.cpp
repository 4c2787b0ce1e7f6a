/*
 * Draws a check box as a switch: state and keyboard handling stay QCheckBox's, and only the size
 * hints, hit area and painting change. paintEvent lays out a 40 by 22 track at x 2, a knob, a
 * focus ring, and the text after a 10 px gap. sizeHint reserves the same space.
 */
#include "app/ui/switch_button.h"

#include "app/ui/theme.h"

#include <QPainter>
#include <algorithm>

SwitchButton::SwitchButton(QWidget* parent)
    : QCheckBox(parent) {
    setCursor(Qt::PointingHandCursor);
}

QSize SwitchButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // With text 15 px wide, the hint is 40 + 10 + 15 + 4 = 69 px wide. Its height is the larger of
    // 22 and the line height, plus 4.
    const int textWidth = text().isEmpty() ? 0 : kGap + metrics.horizontalAdvance(text());
    return {kTrackWidth + textWidth + 4, std::max(kTrackHeight, metrics.height()) + 4};
}

QSize SwitchButton::minimumSizeHint() const {
    return sizeHint();
}

// The whole widget, text included, toggles on a click, not only the track.
bool SwitchButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    QColor trackColor = isChecked() ? MivoTheme::primary : QColor(0x1A, 0x14, 0x10, 0x40);
    if (!isEnabled())
        trackColor.setAlpha(trackColor.alpha() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const double knob = kTrackHeight - 6;
    // The knob is 16 px, inset 3 px. Off, it sits at x 5; on, at x 42 - 3 - 16 = 23.
    const double knobX = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    p.setBrush(MivoTheme::card);
    p.drawEllipse(QRectF(knobX, track.top() + 3, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(MivoTheme::ink, 1, Qt::DotLine));
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackHeight / 2.0 + 2,
                          kTrackHeight / 2.0 + 2);
    }
    p.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                         : palette().color(QPalette::Disabled, QPalette::WindowText));
    // The text fills the width to the right of the track after the gap, on a single line,
    // vertically centred.
    const QRect words(int(track.right()) + kGap, 0, width() - int(track.right()) - kGap, height());
    p.drawText(words, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}
