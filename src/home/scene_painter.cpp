/*
 * Paints the illustrated scenes with QPainter. paintScene derives a Box from the target size,
 * draws the backdrop, then dispatches to one function per scene. The helpers set pen and brush
 * together, so each drawing call's look comes from the helper called just before it. Positions are
 * fractions of the box. Sizes are fixed pixels, fractions of the shorter side, or multiples of the
 * character unit. The painter state is saved and restored around the whole scene.
 */
#include "home/scene_painter.h"

#include "home/art_character.h"
#include "home/art_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Sizes of one box: W, H, the shorter side S and the character unit u.
struct Box {
    double w;
    double h;
    // The shorter side, so round shapes such as the sun and the seal keep their size relative to
    // the box in a wide box.
    double s;
    // The scale passed to paintCharacter, s / 160; a 320-by-200 box gives u = 1.25.
    double u;
    // Maps box fractions to pixels, for example at(0.5, 0.5) on 320 by 200 is (160, 100).
    QPointF at(double fx, double fy) const { return {fx * w, fy * h}; }
};

// A solid fill with no outline. Later draws keep it until another helper changes it.
void fill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// Outline only. FlatCap by default, so line ends stop exactly at their points.
void stroke(QPainter& p, const QColor& c, double width, Qt::PenCapStyle cap = Qt::FlatCap) {
    p.setPen(QPen(c, width, Qt::SolidLine, cap));
    p.setBrush(Qt::NoBrush);
}

void disc(QPainter& p, const QColor& c, QPointF centre, double r) {
    fill(p, c);
    p.drawEllipse(centre, r, r);
}

// An arc in screen degrees (0 points right, growing clockwise).
void arc(QPainter& p, const QRectF& box, double startDeg, double sweepDeg) {
    QPainterPath path;
    // Qt counts angles counter-clockwise, so start and sweep are both negated. arc(box, 180, 180)
    // runs from the left point over the top to the right.
    path.arcMoveTo(box, -startDeg);
    path.arcTo(box, -startDeg, -sweepDeg);
    p.drawPath(path);
}

void backdrop(QPainter& p, MivoScene scene, const Box& b) {
    // The seal and care scenes sit on plain red, with no sky, ground strip or sun.
    if (scene == MivoScene::seal || scene == MivoScene::care) {
        p.fillRect(QRectF(0, 0, b.w, b.h), ArtPalette::red);
        return;
    }
    p.fillRect(QRectF(0, 0, b.w, b.h), ArtPalette::sky);
    // The lower 28% is a cream ground strip below the horizon at 0.72 of the height.
    p.fillRect(QRectF(0, 0.72 * b.h, b.w, b.h - 0.72 * b.h), ArtPalette::cream);
    // The sun's radius follows the shorter side: 0.12 × 200 = 24 px in a 320-by-200 box.
    disc(p, ArtPalette::sun, b.at(0.82, 0.22), 0.12 * b.s);
}

void bus(QPainter& p, const Box& b) {
    fill(p, ArtPalette::red);
    // The QRectF is built from two corner points, so the bus spans 0.38–0.90 of the width and
    // 0.42–0.70 of the height.
    p.drawRoundedRect(QRectF(b.at(0.38, 0.42), b.at(0.90, 0.70)), 12, 12);
    fill(p, ArtPalette::sky);
    // Three windows, each 10% of the width, with 4% gaps between them.
    for (double left : {0.44, 0.58, 0.72})
        p.drawRoundedRect(QRectF(left * b.w, 0.48 * b.h, 0.10 * b.w, 0.10 * b.h), 4, 4);
    // Wheels sit on the horizon at 0.72 with a fixed 8 px radius that does not scale with the box.
    disc(p, ArtPalette::ink, b.at(0.50, 0.72), 8);
    disc(p, ArtPalette::ink, b.at(0.78, 0.72), 8);
    paintCharacter(p, b.at(0.28, 0.62), b.u, ArtPalette::red);
}

void air(QPainter& p, const Box& b) {
    const QPointF nose = b.at(0.62, 0.36);
    QPainterPath plane(nose);
    plane.lineTo(0.34 * b.w, 0.36 * b.h + 8);
    plane.lineTo(0.40 * b.w, 0.36 * b.h + 2);
    plane.lineTo(0.54 * b.w, 0.36 * b.h + 2);
    plane.closeSubpath();
    fill(p, ArtPalette::whiteCream);
    p.drawPath(plane);
    p.drawEllipse(nose + QPointF(-18, 6), 23, 8);
    paintCharacter(p, b.at(0.72, 0.68), 0.9 * b.u, ArtPalette::gold);
}

void fiber(QPainter& p, const Box& b) {
    stroke(p, ArtPalette::gold, 6, Qt::RoundCap);
    QPainterPath cable(b.at(0.55, 0.30));
    // A single quadratic curve bowing out to the right and ending below the box drawn next.
    cable.quadTo(b.at(0.90, 0.40), b.at(0.70, 0.62));
    p.drawPath(cable);
    fill(p, ArtPalette::ink);
    const QPointF boxCentre = b.at(0.72, 0.38);
    // A fixed 36-by-28 px box centred on boxCentre, drawn over the start of the cable.
    p.drawRoundedRect(QRectF(boxCentre.x() - 18, boxCentre.y() - 14, 36, 28), 6, 6);
    stroke(p, ArtPalette::whiteCream, 2);
    const QPointF waves = b.at(0.84, 0.34);
    // Three concentric arcs of growing diameter, each starting at -60° (up and right) and sweeping
    // 112.5° clockwise, so they span the right side.
    for (double d : {18.0, 26.0, 34.0})
        arc(p, QRectF(waves.x() - d / 2, waves.y() - d / 2, d, d), -60, 112.5);
    paintCharacter(p, b.at(0.30, 0.64), b.u, ArtPalette::green);
}

void call(QPainter& p, const Box& b) {
    paintCharacter(p, b.at(0.28, 0.62), 0.95 * b.u, ArtPalette::red);
    // The second character is mirrored so the two face each other.
    paintCharacter(p, b.at(0.72, 0.62), 0.95 * b.u, ArtPalette::gold, true);
    stroke(p, ArtPalette::red, 3);
    // A half ellipse over the top, spanning 0.30–0.70 of the width between the two heads.
    arc(p, QRectF(b.at(0.30, 0.18), b.at(0.70, 0.54)), 180, 180);
}

void market(QPainter& p, const Box& b) {
    const QPointF c = b.at(0.50, 0.62);
    fill(p, ArtPalette::gold);
    // Unlike most fixed-pixel shapes here, the crate scales with u: 36u by 28u with 4u corners.
    p.drawRoundedRect(QRectF(c.x() - 18 * b.u, c.y() - 14 * b.u, 36 * b.u, 28 * b.u), 4 * b.u,
                      4 * b.u);
    stroke(p, ArtPalette::red, 3);
    // A vertical strap down the crate's middle, using the 3 px red pen set just before.
    p.drawLine(QPointF(c.x(), c.y() - 14 * b.u), QPointF(c.x(), c.y() + 14 * b.u));
    paintCharacter(p, b.at(0.28, 0.64), 0.9 * b.u, ArtPalette::red);
    paintCharacter(p, b.at(0.74, 0.64), 0.9 * b.u, ArtPalette::green, true);
}

void seal(QPainter& p, const Box& b) {
    const QPointF c = b.at(0.5, 0.5);
    // A radius of 0.38 of the shorter side keeps the whole seal inside the box.
    const double r = 0.38 * b.s;
    disc(p, ArtPalette::gold, c, r);
    stroke(p, ArtPalette::red, 3);
    p.drawEllipse(c, 0.86 * r, 0.86 * r);
    fill(p, ArtPalette::gold);
    // Eight small gold ellipses, one every 45°, at 0.62 of the radius, inside the red ring at
    // 0.86.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 45.0 * 3.14159265358979323846 / 180.0;
        const QPointF o = c + QPointF(std::cos(a), std::sin(a)) * (0.62 * r);
        p.drawEllipse(o, 0.14 * r, 0.08 * r);
    }
    // A unit of s / 220 instead of s / 160 makes the bust about 0.73 of its usual size.
    paintCharacter(p, c + QPointF(0, 0.08 * r), b.s / 220, ArtPalette::red);
}

void care(QPainter& p, const Box& b) {
    fill(p, ArtPalette::whiteCream);
    p.drawRoundedRect(QRectF(b.at(0.48, 0.40), b.at(0.88, 0.68)), 10, 10);
    const QPointF heart = b.at(0.68, 0.52);
    // paintHeart leaves NoPen and a green brush set; the discs after it set their own fill.
    paintHeart(p, heart.x(), heart.y());
    disc(p, ArtPalette::ink, b.at(0.58, 0.70), 7);
    disc(p, ArtPalette::ink, b.at(0.80, 0.70), 7);
    paintCharacter(p, b.at(0.34, 0.60), b.u, ArtPalette::green);
}

void bowl(QPainter& p, const Box& b) {
    const QPointF c = b.at(0.50, 0.58);
    fill(p, ArtPalette::whiteCream);
    // The white rim sits 16 px below the soup ellipse that is drawn over it.
    p.drawEllipse(c + QPointF(0, 16), 45, 18);
    fill(p, ArtPalette::soup);
    p.drawEllipse(c, 39, 14);
    stroke(p, ArtPalette::red, 3, Qt::RoundCap);
    // A 40-by-20 arc over the top, centred 6 px above the bowl's centre.
    arc(p, QRectF(c.x() - 20, c.y() - 6 - 10, 40, 20), 180, 180);
    // A unit of s / 280 makes this bust smaller still, about 0.57 of the usual size.
    paintCharacter(p, b.at(0.78, 0.42), b.s / 280, ArtPalette::red);
}

void shop(QPainter& p, const Box& b) {
    // An 8 px red awning strip above a gold storefront spanning 0.14–0.46 of the width.
    p.fillRect(QRectF(0.12 * b.w, 0.34 * b.h, 0.36 * b.w, 8), ArtPalette::red);
    p.fillRect(QRectF(b.at(0.14, 0.42), b.at(0.46, 0.64)), ArtPalette::gold);
    paintCharacter(p, b.at(0.62, 0.62), b.u, ArtPalette::red);
}

void map(QPainter& p, const Box& b) {
    stroke(p, ArtPalette::ink, 2);
    // A route from a red start dot to an ink end dot; this scene draws no character.
    p.drawLine(b.at(0.18, 0.72), b.at(0.78, 0.38));
    disc(p, ArtPalette::red, b.at(0.18, 0.72), 6);
    disc(p, ArtPalette::ink, b.at(0.78, 0.38), 6);
}

} // namespace

void paintScene(QPainter& p, MivoScene scene, QSizeF size) {
    const double s = std::min(size.width(), size.height());
    const Box b{size.width(), size.height(), s, s / 160};
    p.save();
    // Antialiasing is set inside save/restore, so the caller's render hints come back afterwards.
    p.setRenderHint(QPainter::Antialiasing);
    backdrop(p, scene, b);
    // An enum value outside these cases would draw only the sky backdrop.
    switch (scene) {
    case MivoScene::bus:
        bus(p, b);
        break;
    case MivoScene::air:
        air(p, b);
        break;
    case MivoScene::fiber:
        fiber(p, b);
        break;
    case MivoScene::call:
        call(p, b);
        break;
    case MivoScene::market:
        market(p, b);
        break;
    case MivoScene::seal:
        seal(p, b);
        break;
    case MivoScene::care:
        care(p, b);
        break;
    case MivoScene::bowl:
        bowl(p, b);
        break;
    case MivoScene::shop:
        shop(p, b);
        break;
    case MivoScene::map:
        map(p, b);
        break;
    }
    p.restore();
}
