/*
 * Draws the desk's small signs with QPainter on a 24-unit grid and turns them into icons, plus a
 * name for each sign. draw() paints one sign in a given colour. deskIcon() calls draw() at two
 * pixel scales and gathers the results into one QIcon. deskIconName() maps each enum value to a
 * fixed lowercase string.
 */
#include "home/ui/desk_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Each case sets its own pen and brush before drawing, so the painter's previous state never leaks
// into a sign. Filled signs use no pen, and outlined signs use a 2-unit round-capped pen.
void draw(QPainter& p, DeskIcon icon, const QColor& c) {
    const QPen line(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon) {
    case DeskIcon::hospital:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 6, 4, 12));
        p.drawRect(QRectF(6, 10, 12, 4));
        break;
    case DeskIcon::chat: {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
        bubble.moveTo(8, 17);
        bubble.lineTo(7, 21);
        bubble.lineTo(12, 17);
        p.drawPath(bubble);
        break;
    }
    case DeskIcon::car:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(2, 11, 20, 7), 2, 2);
        p.drawRoundedRect(QRectF(6, 6, 12, 7), 3, 3);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(7, 18), 2.5, 2.5);
        p.drawEllipse(QPointF(17, 18), 2.5, 2.5);
        break;
    case DeskIcon::person:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 8), 4.5, 4.5);
        // Angles are in sixteenths of a degree: 0 to 180*16 is the upper half of an ellipse
        // centred at (12, 21), forming the shoulders. The part of the rectangle below 24 falls
        // outside the pixmap.
        p.drawPie(QRectF(4, 14, 16, 14), 0, 180 * 16);
        break;
    case DeskIcon::search:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case DeskIcon::hourglass:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(6, 3), QPointF(18, 3));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        // The two diagonals cross at the centre between the top and bottom bars, forming the
        // glass.
        p.drawPolyline(QPolygonF({{7, 3}, {17, 21}}));
        p.drawPolyline(QPolygonF({{17, 3}, {7, 21}}));
        break;
    case DeskIcon::offline:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // Both arcs span 45° to 135°, the top quarter of each circle, and the diagonal from (4,4)
        // to (20,20) strikes them through.
        p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
        p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
        p.drawPoint(QPointF(12, 18));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case DeskIcon::dish:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // The chord from 180° through a further 180° is the lower half of the ellipse, forming the
        // bowl. The line at y 12, the ellipse's centre, is its rim.
        p.drawChord(QRectF(3, 4, 18, 16), 180 * 16, 180 * 16);
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
        break;
    }
}

} // namespace

QIcon deskIcon(DeskIcon icon, const QColor& colour) {
    QIcon out;
    // It draws at scale 1 and at scale 2 (24 and 48 pixels), each with its device pixel ratio set,
    // so draw() always works in 24 logical units. On a high-density screen QIcon then picks the
    // sharper copy.
    for (int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, icon, colour);
        // The painter must end before the pixmap is copied into the icon.
        p.end();
        out.addPixmap(pixmap);
    }
    return out;
}

QString deskIconName(DeskIcon icon) {
    switch (icon) {
    case DeskIcon::hospital:
        return QStringLiteral("hospital");
    case DeskIcon::chat:
        return QStringLiteral("chat");
    case DeskIcon::car:
        return QStringLiteral("car");
    case DeskIcon::person:
        return QStringLiteral("person");
    case DeskIcon::search:
        return QStringLiteral("search");
    case DeskIcon::hourglass:
        return QStringLiteral("hourglass");
    case DeskIcon::offline:
        return QStringLiteral("offline");
    case DeskIcon::dish:
        return QStringLiteral("dish");
    }
    // Reached only for a value outside the listed enumerators; the result is then an empty name.
    return {};
}
