#pragma once

#include "market/market_records.h"
#include "model/records.h"
#include "rides/road_route.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Dropoff;
class MivoState;
class OfferTile;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The rental board: every regular vehicle and the user's own listed ones, to
// rent for a chosen time at the card's price (with a driver or self-drive) or
// to buy at the listed price; each offer can be bargained and ordered.
class TradeBoard : public QWidget {
    Q_OBJECT

public:
    TradeBoard(MivoState& state, std::function<void(const Booking&)> order,
               QWidget* parent = nullptr);

    bool saleMode() const { return sale_; }
    // None while the hours field was cleared or holds no whole number above 0.
    std::optional<std::int64_t> hours() const { return hours_; }
    const QString& dropoff() const { return dropoff_; }
    const std::optional<RoadRoute>& road() const { return road_; }

signals:
    // A road request came back, taken or dropped.
    void roadSettled();
    // Other people's vehicles came back from the market.
    void othersLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setDropoff(const QString& cityId);
    void setHours(std::optional<std::int64_t> hours);
    void load();
    // Other people's vehicles on the shared market near the store's place.
    void loadOthers();
    // Makes the tiles again when the mode or the shown vehicles changed.
    void rebuild();
    void refresh();
    // With `listing`, the order goes to that listing's owner on the market.
    OfferTile* tile(const QString& id, const QString& titleKm, const QString& titleEn,
                    double listedUsd, const QString& offerKey, const QString& vehicleId,
                    bool withDriver, const std::optional<ListingRef>& listing = std::nullopt);

    MivoState& state_;
    std::function<void(const Booking&)> order_;
    bool sale_ = false;
    QString dropoff_;
    std::optional<RoadRoute> road_;
    // Only the newest road request may set the road.
    int roadGeneration_ = 0;
    std::optional<std::int64_t> hours_ = 24;
    QLabel* notice_;
    QPushButton* rentChip_;
    QPushButton* saleChip_;
    QWidget* rentOnly_;
    Dropoff* picker_;
    QLabel* howLong_;
    std::vector<std::pair<QPushButton*, std::int64_t>> hourChips_;
    QLineEdit* hoursField_;
    QLabel* section_;
    QVBoxLayout* regular_;
    QLabel* mine_;
    QVBoxLayout* listed_;
    QLabel* others_;
    QVBoxLayout* othersLayout_;
    std::vector<MarketVehicle> market_;
    // The place and radius the market's vehicles were asked for.
    QString marketFor_;
    int marketGeneration_ = 0;
    QLabel* closing_;
    // Rent mode without a time: in place of the tiles.
    QLabel* chooseHours_;
    std::vector<OfferTile*> tiles_;
    // What the tiles were made for: the mode and the listed vehicles shown.
    std::optional<std::pair<bool, QStringList>> madeFor_;
};
