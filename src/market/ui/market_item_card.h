#pragma once

#include "market/market_records.h"

#include <QFrame>

class BuyBox;
class MivoState;
class PreviewCache;
class PreviewThumb;
class QLabel;

// One item of a published shop, as a buyer sees it: its preview, description
// and price, and its buy box, whose order goes to the shop's seller.
class MarketItemCard : public QFrame {
    Q_OBJECT

public:
    MarketItemCard(MivoState& state, PreviewCache& previews, const MarketItem& item, bool canBuy,
                   QWidget* parent = nullptr);

private:
    void refresh();

    MivoState& state_;
    MarketItem item_;
    PreviewThumb* photo_;
    QLabel* description_;
    QLabel* price_;
    BuyBox* buy_;
};
