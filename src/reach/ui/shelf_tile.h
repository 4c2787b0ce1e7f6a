#pragma once

#include <QByteArray>
#include <QFrame>
#include <cstdint>

class MivoState;
class PhotoThumb;
class QLabel;
class QPushButton;
class QtyBar;

// Something to buy from a province: a shelf good or a shop item.
struct ShelfOffer {
    // "shelf:" + good id, or "shop:" + item id.
    QString key;
    QString title;
    QString shop;
    QString originCityId;
    double unitUsd = 0;
    // A shop item's picture; empty for a shelf good.
    QByteArray photo;
};

// One offer of the trade screen: its landed price to the buyer's city, for a
// quantity the buyer may set, and "Buy" to the pay screen. Keeps its quantity
// while it lives.
class ShelfTile : public QFrame {
    Q_OBJECT

public:
    ShelfTile(MivoState& state, QWidget* parent = nullptr);

    void setOffer(const ShelfOffer& offer, const QString& buyerCityId);

private:
    void refresh();
    void buy();

    MivoState& state_;
    ShelfOffer offer_;
    QString buyerCityId_;
    std::int64_t quantity_ = 1;
    bool barShown_ = false;
    PhotoThumb* photo_;
    QLabel* title_;
    QLabel* shop_;
    QLabel* unknown_;
    QLabel* origin_;
    QLabel* hauls_;
    QPushButton* toggle_;
    QtyBar* bar_;
    QPushButton* buy_;
};
