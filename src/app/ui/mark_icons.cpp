/*
 * Draws small 24 point icons in a given colour: drawn paints each shape twice into one QIcon, at
 * one and at two device pixels per point, so it can pick the sharper pixmap on high density
 * screens. Each shape's lambda gets the painter with a 2 wide round pen and no brush, and the pen
 * itself for shapes that restyle it.
 */
#include "app/ui/mark_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Drawn on a 24 × 24 grid, at one and two device pixels per point.
QIcon drawn(const QColor& colour, const std::function<void(QPainter&, const QPen&)>& draw) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        // With a ratio of 2 the 48 pixel map still measures 24 points, so the same 24 grid
        // coordinates serve both passes.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QPen line(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        draw(p, line);
        // The painter is ended before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

namespace MarkIcons {

QIcon plus(const QColor& colour) {
    return drawn(colour, [](QPainter& p, const QPen&) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    });
}

QIcon minus(const QColor& colour) {
    return drawn(colour, [](QPainter& p, const QPen&) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    });
}

QIcon bus(const QColor& colour) {
    return drawn(colour, [colour](QPainter& p, const QPen&) {
        p.drawRoundedRect(QRectF(5, 3, 14, 15), 3, 3);
        p.drawLine(QPointF(5, 11), QPointF(19, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(8.5, 20), 1.8, 1.8);
        p.drawEllipse(QPointF(15.5, 20), 1.8, 1.8);
    });
}

QIcon plane(const QColor& colour) {
    return drawn(colour, [colour](QPainter& p, const QPen&) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        QPainterPath body;
        body.moveTo(12, 2);
        // A rounded nose at the top, then down the right side past the right wing and tail fin,
        // and back up the left side, mirrored about x 12.
        body.cubicTo(13.5, 2, 13.5, 4, 13.5, 5);
        body.lineTo(13.5, 9.5);
        body.lineTo(21, 14);
        body.lineTo(21, 16);
        body.lineTo(13.5, 13.5);
        body.lineTo(13.5, 18.5);
        body.lineTo(16, 20.5);
        body.lineTo(16, 22);
        body.lineTo(12, 21);
        body.lineTo(8, 22);
        body.lineTo(8, 20.5);
        body.lineTo(10.5, 18.5);
        body.lineTo(10.5, 13.5);
        body.lineTo(3, 16);
        body.lineTo(3, 14);
        body.lineTo(10.5, 9.5);
        body.lineTo(10.5, 5);
        body.cubicTo(10.5, 4, 10.5, 2, 12, 2);
        p.drawPath(body);
    });
}

QIcon verified(const QColor& colour) {
    return drawn(colour, [colour](QPainter& p, const QPen& line) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // The tick keeps the pen's round caps and joins but is white and wider, so it shows on the
        // filled circle.
        QPen tick = line;
        tick.setColor(Qt::white);
        tick.setWidthF(2.4);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9)}));
    });
}

} // namespace MarkIcons
