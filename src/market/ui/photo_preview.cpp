/*
 * Turns stored photo bytes into a picture cut to fill a box, kept in the shared QPixmapCache under
 * a SHA-256 of the bytes plus the box size. photoPreview looks there first, otherwise decodeCover
 * decodes: large images are scaled and clipped inside the reader, smaller ones are read whole and
 * then scaled up.
 */
#include "market/ui/photo_preview.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>
#include <cmath>

namespace {

// Cards with the same photo hold copies of the same bytes, not one buffer,
// so the shared picture is found by content.
QString cacheKey(const QByteArray& bytes, QSize box) {
    return QStringLiteral("mivo.photo:%1:%2x%3")
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
        .arg(box.width())
        .arg(box.height());
}

QImage decodeCover(const QByteArray& bytes, QSize box) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QSize full = reader.size();
    // When the header gives no size, the image is returned whole at its own size, not cut to the
    // box.
    if (full.isEmpty())
        return reader.read();
    // The larger ratio makes the image cover the box both ways; e.g. 4000x2000 into 200x200 gives
    // max(0.05, 0.1) = 0.1.
    const double scale =
        std::max(double(box.width()) / full.width(), double(box.height()) / full.height());
    if (scale >= 1) {
        // Smaller than the box: read whole, then stretched to cover.
        const QImage image = reader.read();
        if (image.isNull())
            return image;
        const QImage cover =
            image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return cover.copy((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2,
                          box.width(), box.height());
    }
    // Rounded up and never below the box, so the clip rect stays inside; 4000x2000 at 0.1 becomes
    // 400x200, clipped from x 100 to a 200x200 middle.
    const QSize scaled(std::max(box.width(), int(std::ceil(full.width() * scale))),
                       std::max(box.height(), int(std::ceil(full.height() * scale))));
    reader.setScaledSize(scaled);
    reader.setScaledClipRect(QRect((scaled.width() - box.width()) / 2,
                                   (scaled.height() - box.height()) / 2, box.width(),
                                   box.height()));
    return reader.read();
}

} // namespace

QPixmap photoPreview(const QByteArray& bytes, QSize box) {
    if (bytes.isEmpty() || box.isEmpty())
        return {};
    const QString key = cacheKey(bytes, box);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap::fromImage(decodeCover(bytes, box));
    // A null result is not cached, so bytes that fail to decode are decoded again on the next
    // call.
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}

bool photoReadable(const QByteArray& bytes) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    return reader.canRead();
}
