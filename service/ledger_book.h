#pragma once

#include "ledger_signer.h"
#include "service_db.h"
#include "service_router.h"

// The ledger: one line per paid order, appended to a hash chain. Each entry's
// hash is the SHA-256 of the previous hash, the line's canonical JSON and the
// poster's account id, so any later change to a stored entry breaks the chain;
// each new head is signed with the ledger's key, so that the chain cannot be
// rewritten with fresh hashes either. Line ids are each account's own.
class LedgerBook {
public:
    LedgerBook(ServiceDb& db, LedgerSigner& signer);

    // Signs the entries from before the ledger had a key, when no head was
    // recorded yet: on the service's first start with a key.
    void adoptUnsigned();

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
        QString signature;
    };
    Append append(const QString& accountId, const Json& canonical);

    struct Check {
        bool ok = true;
        qint64 entries = 0;
        // The line id of the first entry that does not check out, or "head" when
        // the chain does not end at the recorded head.
        QString brokenAt;
        QString head;
    };
    // Recomputes the whole chain from the stored lines and checks every
    // signature and the recorded head.
    Check verify();

private:
    QHttpServerResponse _post(const ServiceCall& call);

    ServiceDb& db_;
    LedgerSigner& signer_;
};
