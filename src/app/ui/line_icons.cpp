/*
 * Draws a new 48 pixel square line drawing on each call: drawn prepares a transparent pixmap and
 * an antialiased round-capped pen, then runs the shape's lambda on it. Every shape's coordinates
 * are on that 48 grid; face and key take their colour, and the rest use the theme's ink colour.
 */
#include "app/ui/line_icons.h"

#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

constexpr int kSize = 48;

QIcon drawn(const std::function<void(QPainter&)>& draw, const QColor& colour = MivoTheme::ink) {
    QPixmap pixmap(kSize, kSize);
    // Filled transparent first, since a new pixmap's contents are undefined.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With no brush, closed shapes such as rectangles and ellipses stay outlines.
    p.setBrush(Qt::NoBrush);
    draw(p);
    return QIcon(pixmap);
}

} // namespace

namespace LineIcons {

QIcon back() {
    return drawn([](QPainter& p) {
        p.drawLine(QPointF(10, 24), QPointF(38, 24));
        p.drawPolyline(QPolygonF({QPointF(22, 12), QPointF(10, 24), QPointF(22, 36)}));
    });
}

QIcon storefront() {
    return drawn([](QPainter& p) {
        p.drawRect(QRectF(10, 22, 28, 18));
        QPainterPath awning;
        awning.moveTo(6, 22);
        awning.lineTo(10, 9);
        awning.lineTo(38, 9);
        awning.lineTo(42, 22);
        awning.closeSubpath();
        p.drawPath(awning);
        p.drawRect(QRectF(20, 29, 8, 11));
    });
}

QIcon login() {
    return drawn([](QPainter& p) {
        p.drawPolyline(
            QPolygonF({QPointF(26, 8), QPointF(40, 8), QPointF(40, 40), QPointF(26, 40)}));
        p.drawLine(QPointF(8, 24), QPointF(30, 24));
        p.drawPolyline(QPolygonF({QPointF(22, 16), QPointF(30, 24), QPointF(22, 32)}));
    });
}

QIcon person() {
    return drawn([](QPainter& p) {
        p.drawEllipse(QPointF(24, 15), 7, 7);
        // Angles are in sixteenths of a degree: 0 to 180 * 16 is the upper half of the ellipse,
        // the shoulders, whose lower half falls below the 48 pixel edge.
        p.drawArc(QRectF(10, 26, 28, 24), 0, 180 * 16);
    });
}

QIcon car() {
    return drawn([](QPainter& p) {
        QPainterPath body;
        body.moveTo(6, 32);
        body.lineTo(6, 24);
        body.lineTo(13, 14);
        body.lineTo(35, 14);
        body.lineTo(42, 24);
        body.lineTo(42, 32);
        body.closeSubpath();
        p.drawPath(body);
        p.drawEllipse(QPointF(14, 34), 4, 4);
        p.drawEllipse(QPointF(34, 34), 4, 4);
    });
}

QIcon face(const QColor& colour) {
    return drawn(
        [](QPainter& p) {
            p.drawEllipse(QPointF(24, 24), 17, 17);
            p.drawPoint(QPointF(18, 20));
            p.drawPoint(QPointF(30, 20));
            // Starts at 200 degrees and runs counter-clockwise for 140 more, to 340: the lower
            // part of the ellipse, a smile.
            p.drawArc(QRectF(16, 22, 16, 11), 200 * 16, 140 * 16);
        },
        colour);
}

QIcon key(const QColor& colour) {
    return drawn(
        [](QPainter& p) {
            p.drawEllipse(QPointF(15, 24), 8, 8);
            p.drawLine(QPointF(23, 24), QPointF(42, 24));
            p.drawLine(QPointF(36, 24), QPointF(36, 31));
            p.drawLine(QPointF(41, 24), QPointF(41, 30));
        },
        colour);
}

} // namespace LineIcons
