/*
 * Builds the ledger line for a paid checkout from the store, and posts it with the session token
 * to get back the root that the service answers with.
 */
#include "pay/ledger.h"

#include "model/json_read.h"
#include "model/state.h"
#include "pay/money.h"

Json ledgerLineFor(const MivoState& store, const QString& orderId) {
    const std::optional<Booking>& b = store.booking;
    // A booking names the payee by its title and a cart by its kitchen label; a blank name falls
    // back to a fixed one.
    QString to = (b ? b->title : store.payableLabel()).trimmed();
    if (to.isEmpty())
        to = QStringLiteral("mivo");
    Json line = Json::object();
    line["id"] = toStd(orderId);
    line["kind"] = toStd(b ? bookKindName(b->kind) : QStringLiteral("cart"));
    line["from"] = toStd(store.session ? store.session->id : store.guestId);
    line["to"] = toStd(to);
    line["cents"] = centsOf(store.saleUsd());
    line["feeCents"] = centsOf(store.feeUsd());
    // The tip counts only when the checkout takes one, the same rule totalUsd uses.
    line["tipCents"] = store.acceptsTip() ? centsOf(store.tipUsd) : 0;
    line["memo"] = toStd(b ? b->detail : QString());
    return line;
}

QCoro::Task<std::optional<QString>> postLedger(Json line, QString token, AuthApi api) {
    if (token.isEmpty())
        co_return std::nullopt;
    const Json answer = co_await api.post(QString::fromLatin1("/v1/ledger"), line, token);
    const QString root = jread::textForm(jread::member(answer, "root"));
    if (!jread::exactlyTrue(answer, "ok") || root.isEmpty())
        throw AuthApiException(QString::fromLatin1("ledger_failed"));
    co_return root;
}
