/*
 * Renders each scene onto a black RGB32 image of a chosen size, then either samples pixels at
 * fractional positions or counts pixels of one exact palette colour. These checks cover the
 * backdrop, where objects land, and how the character scales. A second group feeds path strings to
 * _svgPath. It checks how arcs become lines or cubic segments, how relative and repeated commands
 * move the current point, and which inputs throw SvgPathError with the offset where parsing
 * stopped. The last test checks the mark's path bounds and the colours its widget paints.
 */
#include "home/art_palette.h"
#include "home/scene_painter.h"
#include "home/svg_path.h"
#include "home/ui/facebook_mark.h"
#include "home/ui/mivo_art.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Filling with black first makes pixels the scene leaves unpainted read as black rather than
// undefined image memory.
QImage render(MivoScene scene, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    paintScene(p, scene, QSizeF(w, h));
    return image;
}

QColor at(const QImage& image, double fx, double fy) {
    return image.pixelColor(static_cast<int>(fx * image.width()),
                            static_cast<int>(fy * image.height()));
}

// Only exact matches count, so antialiased edge pixels with blended colours are left out.
int count(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Returns the exception message, or an empty string when parsing succeeds, so both outcomes
// compare with one EXPECT_EQ.
QString svgError(const QString& data) {
    try {
        _svgPath(data);
    } catch (const SvgPathError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(ArtScene, SealAndCareHaveARedBackdropWithoutGroundOrSun) {
    // These two scenes must be red at the bottom-left and upper-right and contain no sun-coloured
    // pixel at all.
    for (MivoScene scene : {MivoScene::seal, MivoScene::care}) {
        const QImage image = render(scene, 320, 160);
        EXPECT_EQ(at(image, 0.02, 0.98), ArtPalette::red);
        EXPECT_EQ(at(image, 0.82, 0.22), ArtPalette::red);
        EXPECT_EQ(count(image, ArtPalette::sun), 0);
    }
}

TEST(ArtScene, OtherScenesHaveSkyGroundAndSun) {
    // Each remaining scene needs sky at the top-left corner, cream ground at the bottom-left and
    // more than 100 sun pixels; int(scene) names the scene that failed.
    for (MivoScene scene : {MivoScene::bus, MivoScene::air, MivoScene::fiber, MivoScene::call,
                            MivoScene::market, MivoScene::bowl, MivoScene::shop, MivoScene::map}) {
        const QImage image = render(scene, 320, 160);
        EXPECT_EQ(at(image, 0.01, 0.02), ArtPalette::sky) << int(scene);
        EXPECT_EQ(at(image, 0.01, 0.98), ArtPalette::cream) << int(scene);
        EXPECT_GT(count(image, ArtPalette::sun), 100) << int(scene);
    }
}

TEST(ArtScene, ObjectsSitWhereTheSceneSays) {
    const QImage bus = render(MivoScene::bus, 400, 200);
    EXPECT_EQ(at(bus, 0.86, 0.45), ArtPalette::red);
    EXPECT_EQ(at(bus, 0.49, 0.53), ArtPalette::sky);
    const QImage map = render(MivoScene::map, 400, 200);
    EXPECT_EQ(at(map, 0.18, 0.72), ArtPalette::red);
    EXPECT_EQ(at(map, 0.78, 0.38), ArtPalette::ink);
    const QImage care = render(MivoScene::care, 400, 200);
    EXPECT_EQ(at(care, 0.68, 0.52), ArtPalette::green);
    EXPECT_EQ(at(care, 0.85, 0.45), ArtPalette::whiteCream);
}

// Both sizes have 160 as the shorter side, so the skin pixel counts must agree within 3%. The
// ASSERT above 500 stops the comparison passing when no character is drawn.
TEST(ArtScene, CharacterFollowsTheShorterSide) {
    const int square = count(render(MivoScene::shop, 160, 160), ArtPalette::skin);
    const int wide = count(render(MivoScene::shop, 480, 160), ArtPalette::skin);
    ASSERT_GT(square, 500);
    EXPECT_NEAR(wide, square, square * 0.03);
}

TEST(ArtScene, ArtWidgetClipsItsCorners) {
    // The corner pixel (0,0) must not be red while (60,2) near the top edge is, which shows the
    // corners are cut away.
    MivoArt art(MivoScene::seal, 16);
    art.resize(120, 80);
    const QImage image = art.grab().toImage();
    EXPECT_NE(image.pixelColor(0, 0), ArtPalette::red);
    EXPECT_EQ(image.pixelColor(60, 2), ArtPalette::red);
}

// A zero radius turns the arc into one LineTo to the end point, giving two elements: the MoveTo
// and the line.
TEST(ArtSvgPath, ZeroRadiusArcIsALine) {
    const QPainterPath path = _svgPath(QStringLiteral("M0 0 A0 5 0 0 1 10 0"));
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_TRUE(path.elementAt(1).isLineTo());
    EXPECT_EQ(path.currentPosition(), QPointF(10, 0));
}

// Each cubic adds three elements, so a half circle is 1 + 6 and a quarter is 1 + 3. With sweep
// flag 1 from (0,0) to (10,0) the bulge rises to y = -5; sweep flag 0 drops it to y = 5.
TEST(ArtSvgPath, HalfCircleIsTwoCubicsAndQuarterIsOne) {
    const QPainterPath half = _svgPath(QStringLiteral("M0 0 A5 5 0 0 1 10 0"));
    EXPECT_EQ(half.elementCount(), 1 + 2 * 3);
    EXPECT_EQ(half.currentPosition(), QPointF(10, 0));
    const QRectF bounds = half.boundingRect();
    EXPECT_NEAR(bounds.top(), -5, 0.01);
    EXPECT_NEAR(bounds.bottom(), 0, 1e-9);
    EXPECT_NEAR(bounds.left(), 0, 1e-9);
    EXPECT_NEAR(bounds.right(), 10, 1e-9);

    const QPainterPath other = _svgPath(QStringLiteral("M0 0 A5 5 0 0 0 10 0"));
    EXPECT_NEAR(other.boundingRect().bottom(), 5, 0.01);

    // Lower-case a is relative, so 5 5 from (0,0) ends at (5,5).
    const QPainterPath quarter = _svgPath(QStringLiteral("M0 0 a5 5 0 0 1 5 5"));
    EXPECT_EQ(quarter.elementCount(), 1 + 3);
    EXPECT_EQ(quarter.currentPosition(), QPointF(5, 5));
}

// A radius of 1 cannot span a chord of 10, so the radius grows to 5, half the chord, and the path
// becomes the half circle rising to -5.
TEST(ArtSvgPath, SmallRadiiGrowToReachTheEndPoint) {
    const QPainterPath path = _svgPath(QStringLiteral("M0 0 A1 1 0 0 1 10 0"));
    EXPECT_EQ(path.currentPosition(), QPointF(10, 0));
    EXPECT_NEAR(path.boundingRect().top(), -5, 0.01);
}

TEST(ArtSvgPath, RelativeCommandsRepeatWithoutALetter) {
    // The second group of six numbers repeats c from the new current point. The first curve ends
    // at (1,1)+(3,3) = (4,4), which is element 3; the second ends at (7,7).
    const QPainterPath path = _svgPath(QStringLiteral("M1 1c1 1 2 2 3 3 1 1 2 2 3 3"));
    ASSERT_EQ(path.elementCount(), 1 + 2 * 3);
    EXPECT_EQ(path.elementAt(3).type, QPainterPath::CurveToDataElement);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(4, 4));
    EXPECT_EQ(path.currentPosition(), QPointF(7, 7));

    // Pairs after m act as relative lines: (1,1) to (3,1) to (3,3). Then h-2 reaches (1,3), V1
    // reaches (1,1), z closes, and s1 1 2 2 from (1,1) ends at (3,3).
    const QPainterPath moves = _svgPath(QStringLiteral("m1 1 2 0 0 2h-2V1zs1 1 2 2"));
    EXPECT_EQ(moves.elementAt(1).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(moves.elementAt(2)), QPointF(3, 3));
    EXPECT_EQ(QPointF(moves.elementAt(3)), QPointF(1, 3));
    EXPECT_EQ(QPointF(moves.elementAt(4)), QPointF(1, 1));
    EXPECT_EQ(moves.currentPosition(), QPointF(3, 3));
}

// With 200 line groups parsing fails at offset 600. After chop(5) removes one group, 199 groups
// parse without error.
TEST(ArtSvgPath, TooManyGroupsOrNumbersAfterCloseFail) {
    QString many = QStringLiteral("M0 0");
    for (int i = 0; i < 200; ++i)
        many += QStringLiteral(" l1 1");
    EXPECT_EQ(svgError(many), QStringLiteral("logo path did not finish at 600"));
    many.chop(5);
    EXPECT_EQ(svgError(many), QString());
    // A bare number after Z is rejected rather than read as a repeat.
    EXPECT_EQ(svgError(QStringLiteral("M0 0 L1 1 Z 5")),
              QStringLiteral("logo path did not finish at 7"));
    // Numbers with no command letter give an empty path, not an exception.
    EXPECT_TRUE(_svgPath(QStringLiteral("1 2 3")).isEmpty());
}

// The path fills 0 to 24 on both axes, and the widget defaults to 16 by 16. At 48 by 48, points at
// the left and top middle fall on the disc, while (22,38) falls inside the letter cut out of it.
TEST(ArtFacebookMark, FillsItsSquareInFacebookBlue) {
    const QRectF bounds = FacebookMark::path().boundingRect();
    EXPECT_NEAR(bounds.left(), 0, 0.01);
    EXPECT_NEAR(bounds.right(), 24, 0.01);
    EXPECT_NEAR(bounds.top(), 0, 0.1);
    EXPECT_NEAR(bounds.bottom(), 24, 0.1);
    FacebookMark mark;
    EXPECT_EQ(mark.size(), QSize(16, 16));
    mark.setFixedSize(48, 48);
    const QImage image = mark.grab().toImage();
    // The round mark is blue; the "f" is cut out of it.
    EXPECT_EQ(image.pixelColor(8, 24), QColor(0x08, 0x66, 0xFF));
    EXPECT_EQ(image.pixelColor(24, 4), QColor(0x08, 0x66, 0xFF));
    EXPECT_NE(image.pixelColor(22, 38), QColor(0x08, 0x66, 0xFF));
}

} // namespace
