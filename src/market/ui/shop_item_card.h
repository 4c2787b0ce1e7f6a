#pragma once

#include "model/records.h"

#include <QFrame>

class BuyBox;
class MivoState;
class PhotoThumb;
class QLabel;
class QPushButton;

// One item of a shop: its photo, description and price, "Remove item", and
// its buy box.
class ShopItemCard : public QFrame {
    Q_OBJECT

public:
    ShopItemCard(MivoState& state, const ShopItem& item, QWidget* parent = nullptr);

    void setItem(const ShopItem& item);

signals:
    void removed();

private:
    MivoState& state_;
    ShopItem item_;
    PhotoThumb* photo_;
    QLabel* description_;
    QLabel* price_;
    QPushButton* remove_;
    BuyBox* buy_;
};
