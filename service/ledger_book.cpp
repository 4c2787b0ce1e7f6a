/*
 * Keeps an append-only hash chain of ledger lines in SQLite, each entry signed through
 * LedgerSigner. canonicalLine reduces a posted body to fixed keys, which makes its dumped JSON
 * stable text. append hashes that text onto the latest entry inside a transaction and records the
 * new head beside the key. verify replays the chain from kGenesis. adoptUnsigned has to run before
 * any append, since a head recorded by append makes it skip.
 */
#include "ledger_book.h"

#include "model/iso_time.h"
#include "model/json_read.h"

#include <QCryptographicHash>
#include <vector>

namespace {

const char* const kTextKeys[] = {"id", "kind", "from", "to"};
const char* const kCentKeys[] = {"cents", "feeCents", "tipCents"};
const QStringList kKinds = {QStringLiteral("ride"), QStringLiteral("rent"), QStringLiteral("send"),
                            QStringLiteral("goods"), QStringLiteral("cart")};

Json rootAnswer(const QString& root, const QString& signature) {
    Json answer = Json::object();
    answer["ok"] = true;
    answer["root"] = toStd(root);
    answer["signature"] = toStd(signature);
    return answer;
}

} // namespace

// 64 zeros, the length of a SHA-256 hex digest, stand as the previous hash of the first entry.
const QString LedgerBook::kGenesis = QString(64, QLatin1Char('0'));

LedgerBook::LedgerBook(ServiceDb& db, LedgerSigner& signer)
    : db_(db)
    , signer_(signer) {}

void LedgerBook::adoptUnsigned() {
    // A recorded head means adoption or an append has already happened, so the step is skipped.
    if (signer_.recordedHead())
        return;
    SqliteTransaction transaction(db_.sql());
    // Rows are collected first and updated after the SELECT is exhausted, so the reading statement
    // is not stepped while the table changes.
    std::vector<std::pair<std::int64_t, QString>> unsigned_;
    SqliteStatement st =
        db_.sql().prepare("SELECT seq, hash FROM ledger WHERE head_sig = '' ORDER BY seq");
    while (st.step())
        unsigned_.emplace_back(st.integer(0), st.text(1));
    for (const auto& [seq, hash] : unsigned_)
        db_.sql()
            .prepare("UPDATE ledger SET head_sig = ?2 WHERE seq = ?1")
            .bindInt(1, seq)
            .bindText(2, signer_.sign(hash))
            .run();
    // The last unsigned entry by seq becomes the head; with none, no head is written and the check
    // repeats at the next start.
    if (!unsigned_.empty())
        signer_.recordHead(unsigned_.back().second);
    transaction.commit();
}

void LedgerBook::install(ServiceRouter& router) {
    router.postSigned("/v1/ledger", [this](const ServiceCall& c) { return _post(c); });
}

std::optional<Json> LedgerBook::canonicalLine(const Json& body) {
    Json line = Json::object();
    // Only the listed keys are copied, so extra fields in a body never reach the stored text or
    // its hash.
    for (const char* key : kTextKeys) {
        const Json* value = jread::member(body, key);
        if (!value || !value->is_string())
            return std::nullopt;
        line[key] = *value;
    }
    if (line["id"].get<std::string>().empty() ||
        !kKinds.contains(toQ(line["kind"].get<std::string>())))
        return std::nullopt;
    for (const char* key : kCentKeys) {
        // A negative amount such as -5 rejects the whole line.
        const auto cents = jread::integer(jread::member(body, key));
        if (!cents || *cents < 0)
            return std::nullopt;
        line[key] = *cents;
    }
    const Json* memo = jread::member(body, "memo");
    if (!memo || !memo->is_string())
        return std::nullopt;
    line["memo"] = *memo;
    return line;
}

QString LedgerBook::entryHash(const QString& previous, const QString& canonical,
                              const QString& accountId) {
    // Every part ends in a newline, so previous "ab" with line "c" cannot hash like previous "a"
    // with line "bc".
    const QByteArray text = (previous + QLatin1Char('\n') + canonical + QLatin1Char('\n') +
                             accountId + QLatin1Char('\n'))
                                .toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

LedgerBook::Append LedgerBook::append(const QString& accountId, const Json& canonical) {
    const QString lineText = toQ(dumpJson(canonical));
    const QString lineId = toQ(canonical["id"].get<std::string>());
    SqliteTransaction transaction(db_.sql());
    SqliteStatement same = db_.sql().prepare(
        "SELECT line, hash, head_sig FROM ledger WHERE account_id = ?1 AND line_id = ?2");
    same.bindText(1, accountId).bindText(2, lineId);
    // A repost under an existing line id returns the stored hash and signature when its text
    // matches exactly, so retries are answered the same; a different text under that id is a
    // conflict and nothing is written.
    if (same.step()) {
        if (same.text(0) == lineText)
            return Append{Outcome::repeated, same.text(1), same.text(2)};
        return Append{Outcome::conflict, QString(), QString()};
    }
    // The head is read inside the transaction, so the new entry links to the latest stored hash.
    SqliteStatement head = db_.sql().prepare("SELECT hash FROM ledger ORDER BY seq DESC LIMIT 1");
    const QString previous = head.step() ? head.text(0) : kGenesis;
    const QString hash = entryHash(previous, lineText, accountId);
    const QString signature = signer_.sign(hash);
    db_.sql()
        .prepare("INSERT INTO ledger (line_id, account_id, line, prev_hash, hash, at, head_sig) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindText(1, lineId)
        .bindText(2, accountId)
        .bindText(3, lineText)
        .bindText(4, previous)
        .bindText(5, hash)
        .bindText(6, isoUtc(utcNow()))
        .bindText(7, signature)
        .run();
    // Recorded before the commit: a head ahead of the chain raises an alarm,
    // one behind it would hide a cut.
    signer_.recordHead(hash);
    transaction.commit();
    return Append{Outcome::appended, hash, signature};
}

LedgerBook::Check LedgerBook::verify() {
    Check check;
    check.head = kGenesis;
    SqliteStatement st = db_.sql().prepare(
        "SELECT line_id, account_id, line, prev_hash, hash, head_sig FROM ledger ORDER BY seq");
    while (st.step()) {
        const auto parsed = parseJson(st.text(2));
        const auto canonical = parsed ? canonicalLine(*parsed) : std::nullopt;
        // An entry passes only if its stored line re-canonicalizes to the same text, links to the
        // previous hash, rehashes to its stored hash and carries a valid signature over that hash.
        const bool intact = canonical && toQ(dumpJson(*canonical)) == st.text(2) &&
                            st.text(3) == check.head &&
                            entryHash(check.head, st.text(2), st.text(1)) == st.text(4) &&
                            signer_.verify(st.text(4), st.text(5));
        if (!intact) {
            check.ok = false;
            check.brokenAt = st.text(0);
            return check;
        }
        check.head = st.text(4);
        ++check.entries;
    }
    // Without a recorded head, only an empty chain passes. A head file that differs from the last
    // stored hash, as after rows were deleted, reports "head".
    if (signer_.recordedHead().value_or(kGenesis) != check.head) {
        check.ok = false;
        check.brokenAt = QStringLiteral("head");
    }
    return check;
}

QHttpServerResponse LedgerBook::_post(const ServiceCall& call) {
    const auto line = canonicalLine(call.body);
    if (!line)
        return errorReply("ledger_invalid", HttpStatus::BadRequest);
    // A signed-in payer posts only their own lines.
    if (toQ((*line)["from"].get<std::string>()) != call.accountId)
        return errorReply("ledger_from", HttpStatus::Forbidden);
    // Both the appended and the repeated outcome answer with the root and its signature.
    const Append result = append(call.accountId, *line);
    if (result.outcome == Outcome::conflict)
        return errorReply("ledger_conflict", HttpStatus::Conflict);
    return jsonReply(rootAnswer(result.root, result.signature));
}
