#include "market/ui/photo_thumb.h"

#include <QPainter>
#include <QPainterPath>

PhotoThumb::PhotoThumb(double radius, QWidget* parent)
    : QWidget(parent)
    , radius_(radius) {}

void PhotoThumb::setPhoto(const QByteArray& bytes) {
    if (bytes == bytes_)
        return;
    bytes_ = bytes;
    picture_ = QPixmap();
    picture_.loadFromData(bytes_);
    update();
}

void PhotoThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    if (picture_.isNull()) {
        p.fillRect(rect(), QColor(0x1A, 0x14, 0x10, 0x14));
        return;
    }
    const QSize box = size();
    const QPixmap cover = picture_.scaled(box * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                          Qt::SmoothTransformation);
    const QSizeF shown = QSizeF(cover.size()) / devicePixelRatioF();
    const QPointF at((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2);
    p.drawPixmap(QRectF(at, shown), cover, QRectF(cover.rect()));
}
