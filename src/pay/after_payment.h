#pragma once

#include "identity/auth_api.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class MivoState;

// Where the flow goes after the ledger step.
enum class PaidOutcome {
    // Posted, or nothing to post when signed out: show the receipt.
    received,
    // The service refused the line: the pay screen shows its ledger error.
    ledgerFailed,
    // The post failed otherwise (no network, a bad answer).
    failed,
};

// The steps after the payer says they have paid, which the pay screen drives
// and shows: the tip prompt, the ledger line, the clearing. A failed step keeps
// the checkout as it was, so the payer may confirm again.
class AfterPayment {
public:
    explicit AfterPayment(MivoState& store, AuthApi api = AuthApi());

    // The tip prompt comes first when the checkout takes a tip and none is set.
    bool asksForTip() const;
    // After the prompt: true when a tip was added, so the code must be rebuilt
    // with the new total and the payer confirms again.
    bool rebuildsAfterPrompt(bool addTip) const;
    // Sends the order of a booking that names a published listing, before its
    // ledger line: none, or the code that stops the flow (placeListingOrder).
    QCoro::Task<std::optional<QString>> order(const QString& orderId) const;
    // Posts the order's ledger line when signed in. The line is taken from the
    // store now, before anything is awaited.
    QCoro::Task<PaidOutcome> record(const QString& orderId) const;
    // Once the receipt is closed: the checkout is done.
    void finish();

private:
    MivoState& store_;
    AuthApi api_;
};
