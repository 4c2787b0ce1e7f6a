/*
 * Carries out the steps after payment against the shared store: the tip checks read its tip and
 * cart, ordering and ledger posting run as coroutines, and finish clears the cart.
 */
#include "pay/after_payment.h"

#include "market/listing_order.h"
#include "model/state.h"
#include "pay/ledger.h"

namespace {

// Maps the ledger post to an outcome: a service refusal becomes ledgerFailed, any other exception
// becomes failed, and success or a skipped post becomes received.
QCoro::Task<PaidOutcome> postLine(Json line, QString token, AuthApi api) {
    try {
        co_await postLedger(std::move(line), std::move(token), std::move(api));
    } catch (const AuthApiException&) {
        co_return PaidOutcome::ledgerFailed;
    } catch (...) {
        co_return PaidOutcome::failed;
    }
    co_return PaidOutcome::received;
}

} // namespace

AfterPayment::AfterPayment(MivoState& store, AuthApi api)
    : store_(store)
    , api_(std::move(api)) {}

bool AfterPayment::asksForTip() const {
    return store_.acceptsTip() && store_.tipUsd == 0;
}

bool AfterPayment::rebuildsAfterPrompt(bool addTip) const {
    return addTip || store_.tipUsd > 0;
}

QCoro::Task<PaidOutcome> AfterPayment::record(const QString& orderId) const {
    // A signed-out store gives an empty token, which makes postLedger send nothing.
    const QString token =
        store_.session && store_.session->token ? *store_.session->token : QString();
    return postLine(ledgerLineFor(store_, orderId), token, api_);
}

QCoro::Task<std::optional<QString>> AfterPayment::order(const QString& orderId) const {
    return placeListingOrder(store_, orderId, MarketApi(api_));
}

void AfterPayment::finish() {
    store_.clearCart();
}
