#include "market_photos.h"

#include "market/market_limits.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace {

PhotoCheck refused(const char* code) {
    return PhotoCheck{std::nullopt, QString::fromLatin1(code)};
}

// The picture scaled so that its shorter side is kPreviewSide (never larger
// than it was), its longer side at most kMostPreviewSide, on white.
QByteArray previewOf(const QImage& image) {
    const double shorter = std::min(image.width(), image.height());
    const double longer = std::max(image.width(), image.height());
    const double scale = std::min({1.0, kPreviewSide / shorter, double(kMostPreviewSide) / longer});
    const QSize size(std::max(1, int(image.width() * scale)),
                     std::max(1, int(image.height() * scale)));
    QImage small(size, QImage::Format_RGB32);
    small.fill(Qt::white);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    small.save(&out, "JPEG", 80);
    return jpeg;
}

} // namespace

PhotoCheck checkPhoto(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return refused("photo_invalid");
    if (bytes.size() > kMostPhotoBytes)
        return refused("photo_too_large");
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    // Only the formats a seller's picture comes in; the header tells the size
    // before a single pixel is decoded, so a small file that unpacks to a huge
    // picture is refused unread.
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png" && format != "webp")
        return refused("photo_invalid");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refused("photo_invalid");
    if (std::max(size.width(), size.height()) > kMostPhotoSide ||
        std::int64_t(size.width()) * size.height() > kMostPhotoPixels)
        return refused("photo_too_large");
    const QImage image = reader.read();
    if (image.isNull())
        return refused("photo_invalid");
    CheckedPhoto photo;
    photo.id =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    photo.width = image.width();
    photo.height = image.height();
    photo.preview = previewOf(image);
    if (photo.preview.isEmpty())
        return refused("photo_invalid");
    return PhotoCheck{std::move(photo), QString()};
}
