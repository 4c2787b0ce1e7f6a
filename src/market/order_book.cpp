/*
 * Keeps the signed-in user's market orders in memory by asking the service for changes since the
 * last seq it saw. The constructor ties a single-shot timer to _poll and the state's changed
 * signal to _follow. When the token changes, _follow empties the book, bumps generation_ and
 * starts a poll. _poll pages through changes and merges each order by id and seq. setStatus and
 * learn feed the service's answers into the same _merge, so orders_ stays sorted newest first on
 * every path.
 */
#include "market/order_book.h"

#include "model/state.h"

#include <QPointer>
#include <algorithm>

OrderBook::OrderBook(MivoState& state, QObject* parent)
    : QObject(parent)
    , state_(state) {
    // Single-shot: the next poll is armed only when the last one ends, so polls never overlap.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { _poll(); });
    connect(&state_, &MivoState::changed, this, &OrderBook::_follow);
    // Runs at once so an existing session starts polling without waiting for a state change.
    _follow();
}

QString OrderBook::_token() const {
    const auto& session = state_.session;
    return session && session->token ? *session->token : QString();
}

QString OrderBook::_me() const {
    return state_.session ? state_.session->id : QString();
}

void OrderBook::_follow() {
    // A state that is not ready counts as signed out, with an empty token.
    const QString token = state_.ready ? _token() : QString();
    // The state's changed signal fires for any change; only a different token resets the book.
    if (token == tokenSeen_)
        return;
    tokenSeen_ = token;
    // Bumping the generation makes any poll or setStatus still in flight for the old token drop
    // its answer. seq_ returns to 0 so the new account's orders are fetched from the start.
    ++generation_;
    timer_.stop();
    polling_ = false;
    loaded_ = false;
    seq_ = 0;
    asideThrough_ = 0;
    orders_.clear();
    update_.reset();
    emit changed();
    if (!token.isEmpty())
        refresh();
}

void OrderBook::refresh() {
    // While a poll runs, refresh does nothing; that poll re-arms the timer when it ends.
    if (polling_ || tokenSeen_.isEmpty())
        return;
    timer_.stop();
    _poll();
}

QCoro::Task<> OrderBook::_poll() {
    // The token is copied so that a session change during the loop cannot mix two accounts'
    // answers.
    const QString token = tokenSeen_;
    if (token.isEmpty() || polling_)
        co_return;
    polling_ = true;
    const int generation = generation_;
    const QPointer<OrderBook> self(this);
    bool more = true;
    bool changedAny = false;
    while (more) {
        MarketApi::Changes answer;
        try {
            const MarketApi api(state_.api);
            answer = co_await api.changes(seq_, token);
        } catch (...) {
            // The next poll asks again from the same place.
            break;
        }
        // When the generation has moved, _follow has already reset polling_ and may have started a
        // new poll, so this one must leave all state alone.
        if (!self || generation != self->generation_)
            co_return;
        for (const MarketOrder& o : answer.orders)
            changedAny = _merge(o) || changedAny;
        seq_ = std::max(seq_, answer.seq);
        // An empty page ends the loop even when `more` is set, so a bad answer cannot make it ask
        // forever.
        more = answer.more && !answer.orders.empty();
        // The first finished page marks the book loaded and reports a change even when it held no
        // orders.
        if (!loaded_) {
            loaded_ = true;
            changedAny = true;
        }
    }
    // A failed request may end after the book is gone or follows another
    // account.
    if (!self || generation != self->generation_)
        co_return;
    // Both success and failure clear polling_ and re-arm the timer; after a failure seq_ is
    // unchanged.
    polling_ = false;
    if (changedAny)
        emit changed();
    timer_.start(pollEvery);
}

bool OrderBook::_merge(const MarketOrder& order) {
    auto it = std::find_if(orders_.begin(), orders_.end(),
                           [&](const MarketOrder& o) { return o.id == order.id; });
    const bool isNew = it == orders_.end();
    // A known order whose seq is not newer is stale or a duplicate; for example, a stored seq of
    // 12 drops an incoming 12 and takes a 13.
    if (!isNew && it->seq >= order.seq)
        return false;
    // A buyer hears of a status the seller set, not of the order they placed.
    if (!isNew && buys(order) && it->status != order.status)
        update_ = order;
    if (isNew) {
        orders_.push_back(order);
    } else {
        *it = order;
    }
    // Sorts by comparing the createdAt text, newest first; equal stamps keep their earlier order.
    std::stable_sort(
        orders_.begin(), orders_.end(),
        [](const MarketOrder& a, const MarketOrder& b) { return a.createdAt > b.createdAt; });
    return true;
}

void OrderBook::learn(const MarketOrder& order) {
    if (_merge(order))
        emit changed();
}

std::optional<MarketOrder> OrderBook::order(const QString& id) const {
    for (const MarketOrder& o : orders_)
        if (o.id == id)
            return o;
    return std::nullopt;
}

std::vector<MarketOrder> OrderBook::ofListing(const QString& listingId) const {
    std::vector<MarketOrder> out;
    for (const MarketOrder& o : orders_)
        if (o.listingId == listingId)
            out.push_back(o);
    return out;
}

bool OrderBook::sells(const MarketOrder& order) const {
    // An empty own id matches nothing, so a signed-out user neither sells nor buys any order, even
    // one with an empty id.
    return !_me().isEmpty() && order.sellerId == _me();
}

bool OrderBook::buys(const MarketOrder& order) const {
    return !_me().isEmpty() && order.buyerId == _me();
}

std::vector<MarketOrder> OrderBook::waiting() const {
    std::vector<MarketOrder> out;
    for (const MarketOrder& o : orders_)
        if (sells(o) && o.status == OrderStatus::fresh && o.seq > asideThrough_)
            out.push_back(o);
    return out;
}

void OrderBook::setAside() {
    // For example, orders with seq 4 and 9 set the mark to 9, and a new order with seq 10 is
    // waiting again.
    for (const MarketOrder& o : orders_)
        asideThrough_ = std::max(asideThrough_, o.seq);
    emit changed();
}

void OrderBook::seen() {
    if (!update_)
        return;
    update_.reset();
    emit changed();
}

// The step is not checked against OrderStatus::follows here; the service's answer decides.
QCoro::Task<std::optional<QString>> OrderBook::setStatus(QString orderId, QString status) {
    const QString token = tokenSeen_;
    if (token.isEmpty())
        co_return QStringLiteral("unauthorized");
    const QPointer<OrderBook> self(this);
    const int generation = generation_;
    std::optional<MarketOrder> changed;
    QString code;
    try {
        const MarketApi api(state_.api);
        changed = co_await api.setStatus(orderId, status, token);
    } catch (const AuthApiException& e) {
        code = e.code();
    } catch (...) {
        code = QStringLiteral("failed");
    }
    if (!self || generation != self->generation_)
        co_return QStringLiteral("failed");
    // With no order back, a refresh fetches the order's current state from the service.
    if (!changed) {
        // Another window may have answered first: show what the order is now.
        refresh();
        co_return code;
    }
    learn(*changed);
    co_return std::nullopt;
}
