/*
 * Keeps two QCaches within byte budgets: fetched JPEGs keyed by photo id, and decoded pictures
 * keyed by id and box size. picture() returns a kept picture, or decodes one from a kept JPEG, or
 * starts _fetch and returns null; the fetch stores the bytes and emits ready, and callers then ask
 * again. fetching_ blocks a second request while one is out, and missing_ blocks every later
 * request for an id that came back empty or failed.
 */
#include "market/ui/preview_cache.h"

#include "market/market_link.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <algorithm>

namespace {

// A picture of `box` device pixels: the JPEG decoded straight at the size
// that covers the box, then its middle.
QPixmap coverPicture(const QByteArray& jpeg, const QSize& box) {
    QBuffer in;
    in.setData(jpeg);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return QPixmap();
    // Scaled to cover the box at the header's aspect; the copy below takes the middle, intersected
    // with the image so rounding cannot reach outside it.
    reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    const QRect middle(
        QPoint((image.width() - box.width()) / 2, (image.height() - box.height()) / 2), box);
    return QPixmap::fromImage(image.copy(middle.intersected(image.rect())));
}

QString keyOf(const QString& photoId, const QSize& box) {
    return photoId + QLatin1Char('@') + QString::number(box.width()) + QLatin1Char('x') +
           QString::number(box.height());
}

} // namespace

PreviewCache::PreviewCache(MarketLink& market, QObject* parent)
    : QObject(parent)
    , market_(market) {
    setBudgets(8 * 1024 * 1024, 24 * 1024 * 1024);
}

void PreviewCache::setBudgets(qint64 jpegBytes, qint64 pictureBytes) {
    jpegs_.setMaxCost(jpegBytes);
    pictures_.setMaxCost(pictureBytes);
}

QPixmap PreviewCache::picture(const QString& photoId, const QSize& box) {
    if (photoId.isEmpty() || box.isEmpty())
        return QPixmap();
    const QString key = keyOf(photoId, box);
    if (const QPixmap* kept = pictures_.object(key))
        return *kept;
    const QByteArray* jpeg = jpegs_.object(photoId);
    if (!jpeg) {
        _fetch(photoId);
        return QPixmap();
    }
    QPixmap picture = coverPicture(*jpeg, box);
    ++decodes_;
    if (picture.isNull())
        return picture;
    // Four bytes per pixel and at least one; e.g. a 200x200 picture costs 160000 of the 24 MiB
    // budget.
    const qint64 cost = qint64(picture.width()) * picture.height() * 4;
    pictures_.insert(key, new QPixmap(picture), std::max<qint64>(1, cost));
    return picture;
}

void PreviewCache::_fetch(const QString& photoId) {
    if (fetching_.contains(photoId) || missing_.contains(photoId))
        return;
    fetching_.insert(photoId);
    ++fetches_;
    // The coroutine holds a QPointer and its own copies of the api and id because the cache may be
    // gone before the reply; an exception counts as no preview.
    [](QPointer<PreviewCache> self, MarketApi api, QString id) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await api.preview(id);
        } catch (...) {
        }
        if (!self)
            co_return;
        self->fetching_.remove(id);
        if (!bytes || bytes->isEmpty()) {
            self->missing_.insert(id);
            co_return;
        }
        self->jpegs_.insert(id, new QByteArray(*bytes), std::max<qsizetype>(1, bytes->size()));
        emit self->ready(id);
    }(QPointer<PreviewCache>(this), market_.api(), photoId);
}
