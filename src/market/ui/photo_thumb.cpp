/*
 * A rounded thumb that decodes lazily: setPhoto stores the bytes and checks only their header, and
 * picture(), called from paintEvent, asks photoPreview for the widget's size in device pixels
 * whenever no picture is held or its size has changed.
 */
#include "market/ui/photo_thumb.h"

#include "market/ui/photo_preview.h"

#include <QPainter>
#include <QPainterPath>

PhotoThumb::PhotoThumb(double radius, QWidget* parent)
    : QWidget(parent)
    , radius_(radius) {}

void PhotoThumb::setPhoto(const QByteArray& bytes) {
    // The same bytes keep the decoded picture; new bytes drop it so that the next paint decodes
    // again.
    if (bytes == bytes_)
        return;
    bytes_ = bytes;
    readable_ = photoReadable(bytes_);
    picture_ = QPixmap();
    update();
}

QPixmap PhotoThumb::picture() {
    const QSize box = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (readable_ && (picture_.isNull() || picture_.size() != box))
        picture_ = photoPreview(bytes_, box);
    return picture_;
}

void PhotoThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    const QPixmap shown = picture();
    if (shown.isNull()) {
        p.fillRect(rect(), QColor(0x1A, 0x14, 0x10, 0x14));
        return;
    }
    p.drawPixmap(QRectF(rect()), shown, QRectF(shown.rect()));
}
