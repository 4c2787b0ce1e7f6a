#pragma once

#include "identity/auth_api.h"
#include "model/json_text.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class MivoState;

// The one line the service's ledger keeps for a paid order, from the checkout
// as it stands: "id", "kind", "from", "to", "cents", "feeCents", "tipCents",
// "memo", in that order.
Json ledgerLineFor(const MivoState& store, const QString& orderId);

// Posts the line to /v1/ledger and yields the ledger's root; none without a
// token (nothing is sent). An answer without "ok" true and a root raises
// AuthApiException("ledger_failed"); the client's own errors pass through.
QCoro::Task<std::optional<QString>> postLedger(Json line, QString token, AuthApi api = AuthApi());
