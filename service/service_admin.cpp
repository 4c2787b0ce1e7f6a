/*
 * Runs one operator command, given as a word list, against the stores that share the service
 * database, and turns the outcome into a process exit code: 0 when it was done, 1 when the named
 * account, shop or suspension is missing or the ledger check fails, 2 when no command matches. A
 * command is matched by its first word and its exact word count, so "revoke a1 extra" matches
 * nothing and falls through to the usage complaint. What was done is printed on stdout, and
 * problems on stderr.
 */
#include "service_admin.h"

#include "accounts.h"
#include "ledger_book.h"
#include "market_store.h"
#include "model/json_read.h"
#include "phone_directory.h"
#include "session_tokens.h"
#include "trust_desk.h"

#include <cstdio>

namespace {

void say(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
}

void complain(const QString& text) {
    std::fprintf(stderr, "mivo-service: %s\n", text.toUtf8().constData());
}

} // namespace

ServiceAdmin::ServiceAdmin(ServiceDb& db, QString ledgerKey)
    : db_(db)
    , ledgerKey_(std::move(ledgerKey)) {}

// Accounts and TrustDesk are built fresh for each call on the same database; the trust desk is
// handed the accounts object, so it must be built after it.
int ServiceAdmin::run(const QStringList& words) {
    Accounts accounts(db_);
    TrustDesk trust(db_, accounts);
    const QString command = words.value(0);
    // An empty second word is refused here too, so it reaches the usage complaint instead of
    // suspending an empty id.
    if ((command == QLatin1String("suspend") || command == QLatin1String("unsuspend")) &&
        words.size() == 2 && !words[1].isEmpty()) {
        if (command == QLatin1String("suspend"))
            trust.suspend(words[1]);
        else if (!trust.unsuspend(words[1])) {
            complain(QStringLiteral("%1 was not suspended").arg(words[1]));
            return 1;
        }
        say(QStringLiteral("%1 %2").arg(command, words[1]));
        return 0;
    }
    // review takes ACCOUNT STATE NOTE and driver takes ACCOUNT STAFF_ID; both confirm the account
    // exists before writing anything.
    if ((command == QLatin1String("review") && words.size() == 4) ||
        (command == QLatin1String("driver") && words.size() == 3)) {
        if (!accounts.byId(words[1])) {
            complain(QStringLiteral("no account %1").arg(words[1]));
            return 1;
        }
        if (command == QLatin1String("review"))
            accounts.setReview(words[1], words[2], words[3]);
        else
            accounts.setStaffId(words[1], words[2]);
        say(QStringLiteral("%1 %2").arg(command, words[1]));
        return 0;
    }
    if (command == QLatin1String("revoke") && words.size() == 2) {
        if (!accounts.byId(words[1])) {
            complain(QStringLiteral("no account %1").arg(words[1]));
            return 1;
        }
        // The count of ended sessions is printed, for example "revoke a1 3"; zero is still a
        // success.
        const int ended = SessionTokens(db_).revokeAccount(words[1]);
        say(QStringLiteral("revoke %1 %2").arg(words[1]).arg(ended));
        return 0;
    }
    if (command == QLatin1String("crew") && words.size() == 3 && !words[1].isEmpty()) {
        // The word "-" clears the care site's crew by passing an empty endpoint; any other word
        // must pass the endpoint-id check first.
        const bool removing = words[2] == QLatin1String("-");
        if (!removing && !jread::isEndpoint(words[2])) {
            complain(QStringLiteral("%1 is not an endpoint id").arg(words[2]));
            return 1;
        }
        PhoneDirectory(db_).setCrew(words[1], removing ? QString() : words[2]);
        say(QStringLiteral("crew %1 %2").arg(words[1], words[2]));
        return 0;
    }
    if (command == QLatin1String("verify-ledger") && words.size() == 1) {
        LedgerSigner signer(ledgerKey_);
        // The whole chain is checked with a signer built from the ledger key this object was
        // given; a break prints the failing position on stdout with exit code 1, and success
        // prints the entry count and the head.
        const LedgerBook::Check check = LedgerBook(db_, signer).verify();
        if (!check.ok) {
            say(QStringLiteral("broken at %1").arg(check.brokenAt));
            return 1;
        }
        say(QStringLiteral("ok %1 %2").arg(check.entries).arg(check.head));
        return 0;
    }
    if ((command == QLatin1String("takedown") || command == QLatin1String("reinstate")) &&
        words.size() == 2 && !words[1].isEmpty()) {
        // A business taken down leaves every buyer's list, its items and photos
        // with it; its orders stay for both sides to see.
        if (!MarketStore(db_).setTakenDown(words[1], command == QLatin1String("takedown"))) {
            // setTakenDown returns false when no shop has this id; the same call with false
            // reinstates.
            complain(QStringLiteral("no shop %1").arg(words[1]));
            return 1;
        }
        say(QStringLiteral("%1 %2").arg(command, words[1]));
        return 0;
    }
    if (command == QLatin1String("complaints") && words.size() == 1) {
        // Each complaint is printed as one JSON document per line.
        for (const PlatformReport& r : trust.complaints())
            say(toQ(dumpJson(r.toJson())));
        return 0;
    }
    // Exit code 2 keeps bad usage apart from a command that ran and failed.
    complain(QStringLiteral("unknown admin command; see --help"));
    return 2;
}
