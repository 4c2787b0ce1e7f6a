#pragma once

#include "service_db.h"

#include <QStringList>

// Operator commands on the database: suspensions, partner reviews, staff ids
// and a full check of the ledger chain.
class ServiceAdmin {
public:
    explicit ServiceAdmin(ServiceDb& db);

    // The process exit code; what it did goes to stdout, problems to stderr.
    int run(const QStringList& words);

private:
    ServiceDb& db_;
};
