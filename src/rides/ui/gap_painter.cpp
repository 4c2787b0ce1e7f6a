/*
 * Paints a small map of two positions inside a rounded frame. It draws, in order, a water
 * background, a land panel, a lake polygon, a grid in quarters, three curved lines between the two
 * points, two named pins and a scale bar. setScene stores the two fixes and names, and schedules a
 * repaint only when something differs from the last call. paintEvent derives a MapFrame from both
 * fixes and maps each latitude and longitude into widget pixels, so the lake and the pins move and
 * scale with the frame.
 */
#include "rides/ui/gap_painter.h"

#include "app/ui/theme.h"
#include "rides/gap.h"
#include "rides/map_frame.h"
#include "rides/saturating.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kWater(0xCF, 0xE3, 0xEA);
const QColor kLake(0xA9, 0xCD, 0xDB);
const QColor kLand(0xF2, 0xEB, 0xD9);
const QColor kGrid(0x1A, 0x14, 0x10, 0x1C);
const QColor kStraight(0x8A, 0x5A, 0x2B);
const QColor kWalk(0x2E, 0x7D, 0x32);
const QColor kDrive(0xC6, 0x28, 0x28);
const QColor kPinTheirs(0x22, 0x22, 0x22);

// The lake's outline, as latitude and longitude.
constexpr double kLakeOutline[][2] = {{12.55, 103.75}, {12.95, 103.55}, {13.25, 103.85},
                                      {13.15, 104.25}, {12.75, 104.55}, {12.45, 104.15}};

} // namespace

// The height is fixed, so the frame's height in degrees is always stretched over 320 pixels.
GapPainter::GapPainter(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("map_drawing"));
    setFixedHeight(320);
    setMinimumWidth(200);
}

void GapPainter::setScene(TripFix mine, TripFix theirs, const QString& myName,
                          const QString& theirName) {
    // set_ makes the first call repaint even when its values equal the defaults.
    if (set_ && mine == mine_ && theirs == theirs_ && myName == myName_ && theirName == theirName_)
        return;
    set_ = true;
    mine_ = mine;
    theirs_ = theirs;
    myName_ = myName;
    theirName_ = theirName;
    update();
}

void GapPainter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, w, h), 16, 16);
    // Clipping to the rounded rectangle keeps the lake, lines and pins from being drawn past the
    // corners.
    p.setClipPath(outline);
    p.fillRect(rect(), kWater);

    const MapFrame frame = mapFrame(mine_.lat, mine_.lng, theirs_.lat, theirs_.lng);
    // x grows eastward from frame.west, and y grows downward from frame.north. A point halfway
    // between west and east lands at x = w/2.
    const auto at = [&](double lat, double lng) {
        return QPointF((lng - frame.west) / frame.widthDegrees() * w,
                       (frame.north - lat) / frame.heightDegrees() * h);
    };

    QPainterPath land;
    land.addRoundedRect(QRectF(8, 8, w - 16, h - 16), 12, 12);
    p.fillPath(land, kLand);
    QPolygonF lake;
    for (const auto& point : kLakeOutline)
        lake << at(point[0], point[1]);
    p.setPen(Qt::NoPen);
    p.setBrush(kLake);
    p.drawPolygon(lake);

    p.setPen(QPen(kGrid, 1));
    // Lines at a quarter, a half and three quarters of the width and height, inset 8 px from the
    // edges.
    for (int i = 1; i <= 3; ++i) {
        p.drawLine(QPointF(w * i / 4, 8), QPointF(w * i / 4, h - 8));
        p.drawLine(QPointF(8, h * i / 4), QPointF(w - 8, h * i / 4));
    }

    const QPointF a = at(mine_.lat, mine_.lng);
    const QPointF b = at(theirs_.lat, theirs_.lng);
    // The pixel distance between the two pins.
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    const auto leg = [&](double bend, double penWidth, const QColor& colour) {
        QPointF control = (a + b) / 2;
        // The bend moves the control point along the unit perpendicular of the line. When the pins
        // are under 1 px apart there is no usable perpendicular, so the control point stays at the
        // midpoint and the curve is straight.
        if (length >= 1)
            control += QPointF(-(b.y() - a.y()), b.x() - a.x()) / length * bend;
        QPainterPath path(a);
        path.quadTo(control, b);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
    };
    // A zero bend gives the straight line. The walk and drive curves bend 18 px to opposite sides
    // of it.
    leg(0, 2.5, kStraight);
    leg(18, 3.5, kWalk);
    leg(-18, 3.5, kDrive);

    QFont nameFont = font();
    nameFont.setPixelSize(12);
    nameFont.setBold(true);
    p.setFont(nameFont);
    const QFontMetrics metrics(nameFont);
    const auto pin = [&](const QPointF& centre, const QColor& colour, const QString& name,
                         bool above) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 7, 7);
        p.setBrush(colour);
        p.drawEllipse(centre, 5, 5);
        // Names wider than 140 px are cut with an ellipsis, and each label is centred horizontally
        // on its pin.
        const QString shown = metrics.elidedText(name, Qt::ElideRight, 140);
        const int textWidth = metrics.horizontalAdvance(shown);
        // Our name goes above its pin and theirs below, so the labels stay apart when the pins are
        // close.
        const double top = above ? centre.y() - 10 - metrics.height() : centre.y() + 10;
        p.setPen(MivoTheme::ink);
        p.drawText(QRectF(centre.x() - textWidth / 2.0, top, textWidth + 1, metrics.height()),
                   Qt::AlignCenter, shown);
    };
    pin(a, MivoTheme::primary, myName_, true);
    pin(b, kPinTheirs, theirName_, false);

    // The bar spans a quarter of the width, so it stands for a quarter of the frame's width in
    // kilometres.
    const QPointF scaleStart(20, h - 22);
    const QPointF scaleEnd(20 + w / 4, h - 22);
    p.setPen(QPen(MivoTheme::ink, 2));
    p.drawLine(scaleStart, scaleEnd);
    QFont scaleFont = font();
    scaleFont.setPixelSize(11);
    p.setFont(scaleFont);
    // For example, a frame 8 km wide gives a 2 km bar, and 2000 meters are passed to gapDistance
    // after rounding.
    p.drawText(QPointF(scaleStart.x(), scaleStart.y() - 16 + QFontMetrics(scaleFont).ascent()),
               gapDistance(saturating::round(frame.widthKm() / 4 * 1000)));
}
