#pragma once

#include "model/records.h"

#include <QWidget>
#include <cstdint>

class MivoState;
class QPushButton;
class QtyBar;

// Under a shop item: a quantity and "Order" for that many, to the pay screen.
class BuyBox : public QWidget {
    Q_OBJECT

public:
    BuyBox(MivoState& state, const ShopItem& item, QWidget* parent = nullptr);

    void setItem(const ShopItem& item);
    // The item is one of a published shop's: its order goes to that seller.
    void setListing(const QString& shopId) { shopId_ = shopId; }

private:
    void refresh();
    void order();

    MivoState& state_;
    ShopItem item_;
    QString shopId_;
    std::int64_t quantity_ = 1;
    QtyBar* bar_;
    QPushButton* order_;
};
