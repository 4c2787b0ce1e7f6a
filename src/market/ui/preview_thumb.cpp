/*
 * Paints a rounded preview that it asks PreviewCache for at each paint, at the widget's size in
 * device pixels. While the cache has nothing, it fills a faint placeholder, and it repaints when
 * the cache emits `ready` for its own photo id.
 */
#include "market/ui/preview_thumb.h"

#include "market/ui/preview_cache.h"

#include <QPainter>
#include <QPainterPath>

PreviewThumb::PreviewThumb(PreviewCache& cache, double radius, QWidget* parent)
    : QWidget(parent)
    , cache_(cache)
    , radius_(radius) {
    // Ready signals for other ids are ignored, so many thumbs sharing one cache each repaint only
    // for their own photo.
    connect(&cache_, &PreviewCache::ready, this, [this](const QString& id) {
        if (id == photoId_)
            update();
    });
}

void PreviewThumb::setPhoto(const QString& photoId) {
    if (photoId == photoId_)
        return;
    photoId_ = photoId;
    update();
}

void PreviewThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    const qreal ratio = devicePixelRatioF();
    const QPixmap picture = cache_.picture(photoId_, (QSizeF(size()) * ratio).toSize());
    if (picture.isNull()) {
        p.fillRect(rect(), QColor(0x1A, 0x14, 0x10, 0x14));
        return;
    }
    // Drawn into the box as it is: the shared picture is never copied.
    p.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
}
