/*
 * Turns picked image bytes into a JPEG of bounded size. The reader applies the picture's stored
 * orientation. A picture with either side over kShopPhotoSide is scaled down, keeping its shape.
 * It is then painted onto an opaque white canvas and encoded at quality 85.
 */
#include "market/shop_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

std::optional<QByteArray> shopPhoto(const QByteArray& bytes) {
    QBuffer in;
    in.setData(bytes);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    // Only shrinks: a 4000×3000 picture becomes 1280×960, while an 800×600 one keeps its size.
    if (std::max(image.width(), image.height()) > kShopPhotoSide)
        image = image.scaled(kShopPhotoSide, kShopPhotoSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);

    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The painter is scoped so drawing has ended before the canvas is saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }

    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!flat.save(&out, "JPEG", 85))
        return std::nullopt;
    return jpeg;
}
