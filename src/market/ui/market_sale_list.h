#pragma once

#include "market/market_records.h"

#include <QCoroTask>
#include <QWidget>
#include <vector>

class MivoState;
class QLabel;
class QVBoxLayout;

// Vehicles other people offer for sale on the shared market, within the
// chosen radius and of the chosen kind, beside this user's own; "Buy" orders
// one from its seller at the price they published. Without a market link it
// shows nothing.
class MarketSaleList : public QWidget {
    Q_OBJECT

public:
    explicit MarketSaleList(MivoState& state, QWidget* parent = nullptr);

    // Empty: every kind.
    void setFilter(const QString& kind);
    int shown() const { return shown_; }

signals:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _load();
    void refresh();
    void buy(const MarketSale& sale);

    MivoState& state_;
    QString filter_;
    // What the last load asked for: the place and radius.
    QString loadedFor_;
    QString shownKey_;
    int generation_ = 0;
    int shown_ = 0;
    std::vector<MarketSale> sales_;
    QLabel* title_;
    QVBoxLayout* cards_;
};
