#pragma once

#include "service_db.h"
#include "service_router.h"

// The ledger: one line per paid order, appended to a hash chain. Each entry's
// hash is the SHA-256 of the previous hash, the line's canonical JSON and the
// poster's account id, so any later change to a stored entry breaks the chain.
class LedgerBook {
public:
    explicit LedgerBook(ServiceDb& db);

    void install(ServiceRouter& router);

    static const QString kGenesis;

    // The line in its canonical form (documented keys, in order), or none when a
    // field is missing or of the wrong type.
    static std::optional<Json> canonicalLine(const Json& body);
    static QString entryHash(const QString& previous, const QString& canonical,
                             const QString& accountId);

    enum class Outcome { appended, repeated, conflict };
    struct Append {
        Outcome outcome;
        QString root;
    };
    Append append(const QString& accountId, const Json& canonical);

    struct Check {
        bool ok = true;
        qint64 entries = 0;
        QString brokenAt; // the line id of the first entry that does not check out
        QString head;
    };
    // Recomputes the whole chain from the stored lines.
    Check verify();

private:
    QHttpServerResponse _post(const ServiceCall& call);

    ServiceDb& db_;
};
