/*
 * Publishes the signed-in lister's listings from the store in passes. schedule() folds triggers
 * into one pass through a zero-delay timer, _run() repeats passes while more changes arrive, and a
 * pass that cannot reach the service arms a doubling retry timer. Each pass names and saves
 * listings that have no market id, then sends shops, items in batches per shop, take-downs,
 * vehicles and sales in that order. It marks each listing live or removed in the store as the
 * service accepts it. Refusal codes are kept in memory by market id and skip those listings until
 * the token changes.
 */
#include "market/market_publisher.h"

#include "market/market_ids.h"
#include "market/market_limits.h"
#include "market/shop_photo.h"
#include "model/state.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImageReader>
#include <algorithm>

namespace {

// Values of a listing's published field; an empty field means the market does not hold the listing
// yet.
const QString kLive = QStringLiteral("live");
const QString kRemoved = QStringLiteral("removed");

// What a failed call means for the pass: the service refused this listing
// (a code, the pass goes on) or could not be reached (the pass stops).
std::optional<QString> refusalOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AuthApiException& e) {
        // The service's own failures are no verdict on the listing.
        if (e.code() == QLatin1String("failed") || e.code() == QLatin1String("unauthorized"))
            return std::nullopt;
        // Any other code, such as "photo_invalid" thrown by _photo(), marks only this listing as
        // refused.
        return e.code();
    } catch (...) {
        // Network faults and anything else stop the pass, which leaves a retry.
        return std::nullopt;
    }
}

// The bytes to upload: the stored photo when the market takes it as it is,
// else the shop's own re-encoding of it (an older photo kept unchanged).
std::optional<QByteArray> uploadable(const QByteArray& photo) {
    QBuffer in;
    in.setData(photo);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // Reads only the header, so an unreadable image gives an invalid size and goes to shopPhoto().
    // For the limits, 2000×2000 is exactly 4,000,000 pixels and passes; 2048×2000 is 4,096,000 and
    // is re-encoded, as is 3000×1000 for its side.
    const QSize size = reader.size();
    if (photo.size() <= kMostPhotoBytes && size.isValid() &&
        std::max(size.width(), size.height()) <= kMostPhotoSide &&
        std::int64_t(size.width()) * size.height() <= kMostPhotoPixels)
        return photo;
    return shopPhoto(photo);
}

// Finds the listing again in the live store after an await, since the copy that was sent may have
// moved or been deleted; gives nullptr when it is gone.
template <typename R> R* byServiceId(std::vector<R>& list, const QString& id) {
    for (R& r : list)
        if (r.serviceId == id)
            return &r;
    return nullptr;
}

} // namespace

MarketPublisher::MarketPublisher(MivoState& state, QObject* parent)
    : QObject(parent)
    , state_(state) {
    // A zero-delay single shot, so several schedule() calls in one turn of the event loop start
    // one _run().
    kick_.setSingleShot(true);
    kick_.setInterval(0);
    connect(&kick_, &QTimer::timeout, this, [this] { _run(); });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &MarketPublisher::schedule);
    // Every store change asks for a pass; schedule() drops the request when nothing is due.
    connect(&state_, &MivoState::changed, this, &MarketPublisher::schedule);
    schedule();
}

MarketApi MarketPublisher::_api() const {
    return MarketApi(state_.api);
}

QString MarketPublisher::_token() const {
    const auto& session = state_.session;
    return session && session->token ? *session->token : QString();
}

void MarketPublisher::schedule() {
    const QString token = _token();
    // A changed token (sign-out or another account) clears the photo memory, the refusals and the
    // backoff, and cancels a pending retry.
    if (token != tokenSeen_) {
        // Another lister (or none): what this one sent says nothing of theirs.
        tokenSeen_ = token;
        sent_.clear();
        refused_.clear();
        failures_ = 0;
        retry_.stop();
    }
    // A pending retry holds back all triggers until it fires, so store changes do not keep calling
    // a service that cannot be reached.
    if (!state_.ready || token.isEmpty() || settled() || retry_.isActive())
        return;
    // A pass is running: it loops once more instead of a second pass starting beside it.
    if (running_) {
        again_ = true;
        return;
    }
    kick_.start();
}

// Items count only when their shop is live, so an item of an unpublished or refused shop waits and
// does not keep the lister unsettled.
bool MarketPublisher::settled() const {
    const auto refused = [this](const QString& id) { return refused_.contains(id); };
    QHash<QString, bool> liveShops;
    for (const BusinessListing& b : state_.businesses) {
        if (b.published.isEmpty() && !refused(b.serviceId))
            return false;
        // Keyed by the local shop id, which items carry as businessId.
        liveShops.insert(b.id, b.published == kLive);
    }
    for (const ShopItem& i : state_.items) {
        // A removed item settles once it is no longer live; a kept item settles once it is
        // published or refused, or while its shop is not live.
        if (i.removed
                ? i.published == kLive
                : i.published.isEmpty() && liveShops.value(i.businessId) && !refused(i.serviceId))
            return false;
    }
    for (const ListedVehicle& v : state_.vehicles)
        if (v.published.isEmpty() && !refused(v.serviceId))
            return false;
    for (const VehicleSale& s : state_.sales)
        if (s.published.isEmpty() && !refused(s.serviceId))
            return false;
    return true;
}

std::optional<QString> MarketPublisher::refusal(const QString& serviceId) const {
    const auto it = refused_.constFind(serviceId);
    return it == refused_.constEnd() ? std::nullopt : std::optional<QString>(it.value());
}

// Holds running_ across the passes so that schedule() only sets again_. The QPointer guards every
// access after an await, in case the publisher is destroyed meanwhile.
QCoro::Task<> MarketPublisher::_run() {
    const QPointer<MarketPublisher> self(this);
    running_ = true;
    bool reached = true;
    do {
        again_ = false;
        const QString token = _token();
        if (token.isEmpty())
            break;
        reached = co_await _pass(token);
        if (!self)
            co_return;
    } while (reached && again_);
    running_ = false;
    if (!reached) {
        ++failures_;
        // Backoff: with the default 15 s, failures one to five wait 15, 30, 60, 120 and 240 s, and
        // the sixth (480 s) is capped at mostRetry, 300 s. The exponent stops at 10 so the shift
        // stays small.
        const auto wait = std::min(mostRetry, retryEvery * (1 << std::min(failures_ - 1, 10)));
        retry_.start(wait);
    } else {
        failures_ = 0;
    }
    emit passed();
    if (reached && again_)
        schedule();
}

QCoro::Task<bool> MarketPublisher::_pass(QString token) {
    if (_nameListings()) {
        // The names are on disk before any of them leaves this machine.
        state_.notifyListeners();
        state_.save();
        state_.waitForWrites();
    }
    const QPointer<MarketPublisher> self(this);
    // Shops go first because items are sent only under a live shop. Items go before take-downs so
    // that an item put up in this pass and removed meanwhile comes down in the same pass.
    if (!co_await _shops(token) || !self)
        co_return false;
    if (!co_await _items(token) || !self)
        co_return false;
    if (!co_await _takedowns(token) || !self)
        co_return false;
    if (!co_await _vehicles(token) || !self)
        co_return false;
    co_return co_await _sales(token);
}

// Removed items get no id: an item that was never named was never sent, so nothing needs taking
// down.
bool MarketPublisher::_nameListings() {
    bool named = false;
    const auto name = [&named](QString& serviceId, const char* prefix) {
        if (!serviceId.isEmpty())
            return;
        serviceId = MarketIds::fresh(prefix);
        named = true;
    };
    for (BusinessListing& b : state_.businesses)
        name(b.serviceId, MarketIds::shop);
    for (ShopItem& i : state_.items)
        if (!i.removed)
            name(i.serviceId, MarketIds::item);
    for (ListedVehicle& v : state_.vehicles)
        name(v.serviceId, MarketIds::vehicle);
    for (VehicleSale& s : state_.sales)
        name(s.serviceId, MarketIds::sale);
    return named;
}

QCoro::Task<bool> MarketPublisher::_shops(QString token) {
    const MarketApi api = _api();
    const QPointer<MarketPublisher> self(this);
    // A snapshot, because the awaits below let the store change, so the loop does not walk the
    // live vector. Unnamed listings are skipped; _nameListings() runs first in each pass.
    std::vector<BusinessListing> due;
    for (const BusinessListing& b : state_.businesses)
        if (b.published.isEmpty() && !b.serviceId.isEmpty() && !refused_.contains(b.serviceId))
            due.push_back(b);
    for (const BusinessListing& b : due) {
        std::exception_ptr failure;
        try {
            co_await api.publishShop(b, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        // A refusal skips just this shop and the rest go on; an unreachable service ends the pass
        // with false.
        if (failure) {
            const auto code = refusalOf(failure);
            if (!code)
                co_return false;
            refused_.insert(b.serviceId, *code);
            continue;
        }
        if (BusinessListing* now = byServiceId(state_.businesses, b.serviceId)) {
            now->published = kLive;
            state_.notifyListeners();
        }
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> MarketPublisher::_photo(QByteArray photo, QString token) {
    const MarketApi api = _api();
    // Keyed by buffer address, so only a photo that shares the same QByteArray buffer hits; equal
    // bytes in another buffer upload again.
    if (const auto it = sent_.constFind(photo.constData()); it != sent_.constEnd())
        co_return it->id;
    const std::optional<QByteArray> bytes = uploadable(photo);
    // Thrown as a service code so that _items() records it as the batch's refusal rather than
    // stopping the pass.
    if (!bytes)
        throw AuthApiException(QStringLiteral("photo_invalid"));
    const QPointer<MarketPublisher> self(this);
    const QString id = co_await api.uploadPhoto(*bytes, token);
    if (self) {
        ++photosSent_;
        // Stores the original bytes, not the re-encoded ones, so the key is the address the items
        // hold.
        sent_.insert(photo.constData(), SentPhoto{photo, id});
    }
    co_return id;
}

QCoro::Task<bool> MarketPublisher::_items(QString token) {
    const MarketApi api = _api();
    const QPointer<MarketPublisher> self(this);
    QHash<QString, QString> liveShops;
    for (const BusinessListing& b : state_.businesses)
        if (b.published == kLive)
            liveShops.insert(b.id, b.serviceId);
    // By shop, in list order: one request carries many items of one shop.
    std::vector<std::pair<QString, std::vector<ShopItem>>> due;
    // Groups items by their shop's market id, in order of first appearance. Items that are
    // removed, already published, unnamed or refused, or that have no live shop, are left for
    // later.
    for (const ShopItem& i : state_.items) {
        if (i.removed || !i.published.isEmpty() || i.serviceId.isEmpty() ||
            refused_.contains(i.serviceId) || !liveShops.contains(i.businessId))
            continue;
        const QString shop = liveShops.value(i.businessId);
        auto group = std::find_if(due.begin(), due.end(),
                                  [&shop](const auto& entry) { return entry.first == shop; });
        if (group == due.end()) {
            due.emplace_back(shop, std::vector<ShopItem>{});
            group = due.end() - 1;
        }
        group->second.push_back(i);
    }
    for (const auto& [shop, items] : due) {
        // Batches of at most kMostItemsPerRequest, so 250 items of one shop go as items 0–99,
        // 100–199 and 200–249.
        for (std::size_t from = 0; from < items.size(); from += kMostItemsPerRequest) {
            std::vector<MarketApi::ItemToPublish> batch;
            std::exception_ptr failure;
            try {
                const std::size_t to = std::min(items.size(), from + kMostItemsPerRequest);
                for (std::size_t k = from; k < to; ++k) {
                    // Photos upload inside the try, so a failed upload fails the whole batch, just
                    // like a refused publish.
                    const std::optional<QString> photo = co_await _photo(items[k].photo, token);
                    if (!self)
                        co_return false;
                    batch.push_back(MarketApi::ItemToPublish{items[k], *photo});
                }
                co_await api.publishItems(shop, batch, token);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return false;
            if (failure) {
                const auto code = refusalOf(failure);
                if (!code)
                    co_return false;
                // The market refused the batch: each item of it not sent yet
                // stays here with the code, to be shown and tried next start.
                const std::size_t to = std::min(items.size(), from + kMostItemsPerRequest);
                for (std::size_t k = from; k < to; ++k)
                    refused_.insert(items[k].serviceId, *code);
                continue;
            }
            // An item taken down meanwhile is live there now too: the
            // take-downs that follow in this pass remove it.
            for (const MarketApi::ItemToPublish& sent : batch)
                if (ShopItem* now = byServiceId(state_.items, sent.item.serviceId))
                    now->published = kLive;
            // Listeners hear once per accepted batch, after all its items are marked live.
            state_.notifyListeners();
        }
    }
    co_return true;
}

// Only items removed here and still live there; an item removed before it ever went live needs no
// call.
QCoro::Task<bool> MarketPublisher::_takedowns(QString token) {
    const MarketApi api = _api();
    const QPointer<MarketPublisher> self(this);
    QStringList due;
    for (const ShopItem& i : state_.items)
        if (i.removed && i.published == kLive)
            due.append(i.serviceId);
    for (const QString& id : due) {
        std::exception_ptr failure;
        try {
            co_await api.takeDownItem(id, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure) {
            const auto code = refusalOf(failure);
            if (!code)
                co_return false;
            // Not (or no longer) on the market: nothing is left to take down.
            if (*code != QLatin1String("not_found")) {
                // Any other code keeps the item live here and records it as refused.
                refused_.insert(id, *code);
                continue;
            }
        }
        // Success and not_found both end with the item marked removed.
        if (ShopItem* now = byServiceId(state_.items, id)) {
            now->published = kRemoved;
            state_.notifyListeners();
        }
    }
    co_return true;
}

QCoro::Task<bool> MarketPublisher::_vehicles(QString token) {
    const MarketApi api = _api();
    const QPointer<MarketPublisher> self(this);
    // Works like _shops(): a snapshot, one call per vehicle, a refusal recorded and skipped, and
    // an unreachable service ending the pass.
    std::vector<ListedVehicle> due;
    for (const ListedVehicle& v : state_.vehicles)
        if (v.published.isEmpty() && !v.serviceId.isEmpty() && !refused_.contains(v.serviceId))
            due.push_back(v);
    for (const ListedVehicle& v : due) {
        std::exception_ptr failure;
        try {
            co_await api.publishVehicle(v, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure) {
            const auto code = refusalOf(failure);
            if (!code)
                co_return false;
            refused_.insert(v.serviceId, *code);
            continue;
        }
        if (ListedVehicle* now = byServiceId(state_.vehicles, v.serviceId)) {
            now->published = kLive;
            state_.notifyListeners();
        }
    }
    co_return true;
}

QCoro::Task<bool> MarketPublisher::_sales(QString token) {
    const MarketApi api = _api();
    const QPointer<MarketPublisher> self(this);
    // Works in the same way as _vehicles(), one call per sale.
    std::vector<VehicleSale> due;
    for (const VehicleSale& s : state_.sales)
        if (s.published.isEmpty() && !s.serviceId.isEmpty() && !refused_.contains(s.serviceId))
            due.push_back(s);
    for (const VehicleSale& s : due) {
        std::exception_ptr failure;
        try {
            co_await api.publishSale(s, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure) {
            const auto code = refusalOf(failure);
            if (!code)
                co_return false;
            refused_.insert(s.serviceId, *code);
            continue;
        }
        if (VehicleSale* now = byServiceId(state_.sales, s.serviceId)) {
            now->published = kLive;
            state_.notifyListeners();
        }
    }
    co_return true;
}

QCoro::Task<bool> MarketPublisher::flush() {
    const QPointer<MarketPublisher> self(this);
    // Starts a pass only when one is due and none is running, cancelling any retry wait so the
    // pass happens now.
    if (!running_ && state_.ready && !settled() && !_token().isEmpty()) {
        retry_.stop();
        kick_.start();
    }
    // Waits on passed() while a pass runs or is about to start; a pass that could not reach the
    // service also ends the wait, and settled() then reports what is still due.
    while (running_ || kick_.isActive()) {
        co_await qCoro(this, &MarketPublisher::passed);
        if (!self)
            co_return false;
    }
    co_return settled();
}

QCoro::Task<std::optional<QString>> MarketPublisher::removeSale(QString saleId) {
    const MarketApi api = _api();
    const QPointer<MarketPublisher> self(this);
    // A publish in flight may be putting this very sale up: it ends first,
    // so the sale is known to be there or not.
    while (running_) {
        // Waits for the pass to end; if the publisher is destroyed meanwhile, the answer is
        // "failed".
        co_await qCoro(this, &MarketPublisher::passed);
        if (!self)
            co_return QStringLiteral("failed");
    }
    // Only a live sale needs a call; a sale that was never published or was refused is just
    // dropped from the store.
    QString serviceId;
    for (const VehicleSale& s : state_.sales)
        if (s.id == saleId && s.published == kLive)
            serviceId = s.serviceId;
    if (!serviceId.isEmpty()) {
        const QString token = _token();
        if (token.isEmpty())
            co_return QStringLiteral("sign_in");
        std::exception_ptr failure;
        try {
            co_await api.removeSale(serviceId, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return QStringLiteral("failed");
        if (failure) {
            const auto code = refusalOf(failure);
            // not_found counts as already gone. "failed", "unauthorized" and network faults all
            // come back as "failed", and any other code as itself, and in each of these cases the
            // sale is kept.
            if (!code || *code != QLatin1String("not_found"))
                co_return code.value_or(QStringLiteral("failed"));
        }
    }
    // Reached only when the market no longer holds the sale.
    state_.removeSale(saleId);
    co_return std::nullopt;
}
