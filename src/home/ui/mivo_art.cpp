/*
 * Paints a scene with paintScene at the widget's current size, clipped to a rounded rectangle of
 * the given radius. setScene schedules a repaint only when the scene changes.
 */
#include "home/ui/mivo_art.h"

#include "home/scene_painter.h"

#include <QPainter>
#include <QPainterPath>

MivoArt::MivoArt(MivoScene scene, double radius, QWidget* parent)
    : QWidget(parent)
    , scene_(scene)
    , radius_(radius) {
    setObjectName(QStringLiteral("mivo_art"));
}

void MivoArt::setScene(MivoScene scene) {
    if (scene == scene_)
        return;
    scene_ = scene;
    update();
}

void MivoArt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // A radius of 0 gives plain square corners.
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    paintScene(p, scene_, size());
}
