/*
 * Places the order for a booking that names a published listing. placeListingOrder checks the
 * store synchronously and either returns an already finished task or starts send, which turns the
 * service's outcome into none, the service's error code, or "failed".
 */
#include "market/listing_order.h"

#include "model/state.h"

namespace {

QCoro::Task<std::optional<QString>> send(Json body, QString token, MarketApi api) {
    try {
        co_await api.placeOrder(std::move(body), std::move(token));
    } catch (const AuthApiException& e) {
        co_return e.code();
    } catch (...) {
        co_return QStringLiteral("failed");
    }
    co_return std::nullopt;
}

// Wraps a ready result in a task: placeListingOrder is not a coroutine itself and must return a
// Task on every path.
QCoro::Task<std::optional<QString>> nothing(std::optional<QString> code) {
    co_return code;
}

} // namespace

QCoro::Task<std::optional<QString>> placeListingOrder(MivoState& store, QString lineId,
                                                      MarketApi api) {
    if (!store.booking || !store.booking->listing)
        return nothing(std::nullopt);
    const QString token = store.session && store.session->token ? *store.session->token : QString();
    if (token.isEmpty())
        return nothing(QStringLiteral("sign_in"));
    return send(listingOrderBody(*store.booking, lineId, store.railId, store.note), token,
                std::move(api));
}
