#pragma once

#include "market/market_records.h"

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class MarketLink;
class OrderCard;
class QLabel;
class QVBoxLayout;

// A titled list of orders that follows the order book: `pick` chooses the
// orders from it at each change. The list and its title are hidden while it
// has none.
class OrderList : public QWidget {
    Q_OBJECT

public:
    using Pick = std::function<std::vector<MarketOrder>(MarketLink&)>;

    OrderList(MarketLink& market, const QString& id, QString titleKm, QString titleEn, Pick pick,
              QWidget* parent = nullptr);

    void refresh();
    int count() const { return int(cards_.size()); }

private:
    MarketLink& market_;
    QString titleKm_;
    QString titleEn_;
    Pick pick_;
    QLabel* title_;
    QVBoxLayout* cardsLayout_;
    std::map<QString, OrderCard*> cards_;
};
