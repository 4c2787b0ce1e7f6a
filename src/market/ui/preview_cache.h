#pragma once

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

class MarketLink;

// The previews of published photos, fetched once each and decoded once at the
// size a card shows them, shared by every card that shows the same photo. The
// small JPEGs and the decoded pictures are both held within a budget, the
// least recently shown first to go; a picture that went is decoded again from
// its JPEG, and a JPEG that went is fetched again.
class PreviewCache : public QObject {
    Q_OBJECT

public:
    explicit PreviewCache(MarketLink& market, QObject* parent = nullptr);

    // The photo cut to fill `box` device pixels, or a null picture while it
    // is on its way (`ready` follows).
    QPixmap picture(const QString& photoId, const QSize& box);

    // Budgets in bytes (tests shrink them).
    void setBudgets(qint64 jpegBytes, qint64 pictureBytes);
    int fetches() const { return fetches_; }
    int decodes() const { return decodes_; }

signals:
    void ready(const QString& photoId);

private:
    void _fetch(const QString& photoId);

    MarketLink& market_;
    QCache<QString, QByteArray> jpegs_;
    QCache<QString, QPixmap> pictures_;
    QSet<QString> fetching_;
    // Photos the service has no preview of; not asked again.
    QSet<QString> missing_;
    int fetches_ = 0;
    int decodes_ = 0;
};
