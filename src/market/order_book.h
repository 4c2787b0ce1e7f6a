#pragma once

#include "market/market_api.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>
#include <vector>

class MivoState;

// The signed-in user's orders on the shared market, as seller and as buyer,
// kept in step with the service: while a session is there it asks, every
// `pollEvery`, for the orders that changed since the last answer, so an
// order placed while the seller was away is there when they come back and
// each status the seller sets reaches the buyer. Nothing of it is saved: the
// service holds the orders.
class OrderBook : public QObject {
    Q_OBJECT

public:
    // Calls go through the store's service client as it is at each call.
    explicit OrderBook(MivoState& state, QObject* parent = nullptr);

    // Newest first.
    const std::vector<MarketOrder>& orders() const { return orders_; }
    std::optional<MarketOrder> order(const QString& id) const;
    // The orders of one listing (a shop, a vehicle, a sale), newest first.
    std::vector<MarketOrder> ofListing(const QString& listingId) const;
    bool sells(const MarketOrder& order) const;
    bool buys(const MarketOrder& order) const;

    // Orders to this seller still waiting for an answer, newest first; those
    // before the last `setAside` are left out until another arrives.
    std::vector<MarketOrder> waiting() const;
    void setAside();
    // The last order of this buyer whose status changed since it was seen.
    const std::optional<MarketOrder>& update() const { return update_; }
    void seen();

    // Moves one of this seller's orders on; none, or the failure's code.
    QCoro::Task<std::optional<QString>> setStatus(QString orderId, QString status);
    // Asks the service now rather than at the next poll.
    void refresh();
    // Takes an order the service answered elsewhere (a placed order).
    void learn(const MarketOrder& order);

    std::chrono::milliseconds pollEvery{5000};
    bool loaded() const { return loaded_; }

signals:
    void changed();

private:
    void _follow();
    QCoro::Task<> _poll();
    // True when the order's status is new to this book.
    bool _merge(const MarketOrder& order);
    QString _me() const;
    QString _token() const;

    MivoState& state_;
    QTimer timer_;
    QString tokenSeen_;
    bool polling_ = false;
    bool loaded_ = false;
    std::int64_t seq_ = 0;
    // Bumped when the session changes, so that a late answer for the last one
    // is dropped.
    int generation_ = 0;
    std::int64_t asideThrough_ = 0;
    std::vector<MarketOrder> orders_;
    std::optional<MarketOrder> update_;
};
