#pragma once

#include "service_db.h"

#include <QStringList>

// Operator commands on the database: suspensions, partner reviews, staff ids,
// ending an account's sessions, a full check of the ledger chain, and the trust
// desk's view of buyers' complaints and take-down of businesses.
class ServiceAdmin {
public:
    ServiceAdmin(ServiceDb& db, QString ledgerKey);

    // The process exit code; what it did goes to stdout, problems to stderr.
    int run(const QStringList& words);

private:
    ServiceDb& db_;
    QString ledgerKey_;
};
