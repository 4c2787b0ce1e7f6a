/*
 * Draws the cartoon bust and the heart used in the scenes from QPainter primitives. paintCharacter
 * works in a local frame around the anchor, scaled by s and flipped on x when mirrored, and
 * restores the painter afterwards. paintHeart draws in the caller's coordinates and leaves its pen
 * and brush set.
 */
#include "home/art_character.h"

#include "home/art_palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Takes a full width and height, while drawEllipse wants radii, hence the halving.
void oval(QPainter& p, const QColor& c, QPointF centre, double w, double h) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, w / 2, h / 2);
}

// Layered back to front: white, iris, pupil, a highlight up and to the left, then a dark lid bar 9
// units above.
void eye(QPainter& p, QPointF e) {
    oval(p, ArtPalette::whiteCream, e, 16, 18);
    oval(p, ArtPalette::iris, e + QPointF(1, 1), 11, 11);
    oval(p, ArtPalette::ink, e + QPointF(1, 1), 5.2, 5.2);
    oval(p, ArtPalette::whiteCream, e + QPointF(-2, -3), 4, 4);
    oval(p, ArtPalette::ink, e + QPointF(0, -9), 14, 4);
}

// Angles in screen sense (clockwise) to Qt's counter-clockwise degrees.
constexpr double qtDegrees(double screenRadians) {
    // For example, 0.2 rad clockwise becomes about -11.46 Qt degrees.
    return -screenRadians * 180.0 / 3.14159265358979323846;
}

} // namespace

void paintCharacter(QPainter& p, QPointF anchor, double s, const QColor& shirt, bool mirrored) {
    p.save();
    p.translate(anchor);
    // A negative x scale mirrors the whole figure about the anchor's vertical line.
    p.scale(mirrored ? -s : s, s);

    oval(p, ArtPalette::ink, {0, -18}, 78, 90);
    // drawRoundedRect still uses the NoPen left by oval, so the shirt gets no outline.
    p.setBrush(shirt);
    // Shirt centred 28 units below the anchor: its top is at 28 - 23 = 5 and it is 46 tall.
    p.drawRoundedRect(QRectF(-35, 28 - 23, 70, 46), 16, 16);
    oval(p, ArtPalette::skin, {0, 8}, 20, 20);
    oval(p, ArtPalette::skin, {0, -16}, 58, 64);

    // The fringe is drawn after the face so that it covers the top of it.
    QPainterPath fringe({-30, -22});
    fringe.quadTo({-10, -8}, {0, -18});
    fringe.quadTo({12, -6}, {30, -24});
    fringe.lineTo(32, -46);
    fringe.quadTo({0, -58}, {-32, -44});
    fringe.closeSubpath();
    p.setBrush(ArtPalette::ink);
    p.drawPath(fringe);

    eye(p, {-12, -16});
    eye(p, {12, -16});
    oval(p, ArtPalette::blush, {-18, -4}, 10, 10);
    oval(p, ArtPalette::blush, {18, -4}, 10, 10);

    QPen mouth(ArtPalette::red, 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mouth);
    p.setBrush(Qt::NoBrush);
    QPainterPath smile;
    const QRectF box(-6, -2 - 4, 12, 8);
    // The arc starts at 0.2 rad and sweeps 2.6 rad clockwise on screen. It runs through the lower
    // half of the box, so it curves down like a smile.
    smile.arcMoveTo(box, qtDegrees(0.2));
    smile.arcTo(box, qtDegrees(0.2), qtDegrees(2.6));
    p.drawPath(smile);
    p.restore();
}

void paintHeart(QPainter& p, double x, double y) {
    QPainterPath heart({x, y + 10});
    heart.cubicTo({x - 14, y - 2}, {x - 8, y - 13}, {x, y - 4});
    heart.cubicTo({x + 8, y - 13}, {x + 14, y - 2}, {x, y + 10});
    heart.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ArtPalette::green);
    p.drawPath(heart);
}
