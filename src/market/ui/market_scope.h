#pragma once

#include <QObject>

class MarketLink;
class PreviewCache;
class QWidget;

// Hands the one market link to every screen below the window that carries it.
class MarketScope : public QObject {
    Q_OBJECT

public:
    MarketScope(MarketLink& market, QWidget* window);

    // The link above `widget`, or nullptr where there is none (a screen shown
    // on its own keeps to this machine's own listings alone).
    static MarketLink* find(const QWidget* widget);

    MarketLink& market() const { return market_; }
    // The previews every list of the window shares.
    PreviewCache& previews() const { return *previews_; }
    static PreviewCache* previewsFor(const QWidget* widget);

private:
    MarketLink& market_;
    PreviewCache* previews_;
};
