/*
 * Checks the service's ledger. Each posted line extends a SHA-256 hash chain that nextRoot
 * recomputes from outside; reposts answer their old root, changed reposts conflict, malformed or
 * foreign lines are refused, and line ids belong to each account. The admin verify-ledger command
 * runs after direct edits to the SQLite file, made through the sqlite3 shell or runSql, to show it
 * reports a changed line, a fully recomputed forgery and a removed last line. Each test starts its
 * own service, so each chain begins empty.
 */
#include "service/service_fixture.h"

#include "identity/auth_api.h"
#include "model/json_read.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A valid ride line. Only id, from and cents vary between tests; cents defaults to 455, and fee
// and tip are fixed.
Json line(const std::string& id, const std::string& from, std::int64_t cents = 455) {
    Json body = Json::object();
    body["id"] = id;
    body["kind"] = "ride";
    body["from"] = from;
    body["to"] = "Sokha Tuk-tuk";
    body["cents"] = cents;
    body["feeCents"] = 23;
    body["tipCents"] = 50;
    body["memo"] = "Phnom Penh → Siem Reap";
    return body;
}

// The chain as an outside auditor recomputes it from the posted lines.
QString nextRoot(const QString& previous, const Json& posted, const QString& accountId) {
    // Hashes the previous root, the posted JSON as dumpJson writes it and the account id, each
    // followed by a newline, and returns 64 lowercase hex digits. It matches only if the service
    // serializes the line byte for byte like dumpJson.
    const QString text = previous + QLatin1Char('\n') + toQ(dumpJson(posted)) + QLatin1Char('\n') +
                         accountId + QLatin1Char('\n');
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(ServiceLedger, ChainsLinesThatAnOutsiderCanRecompute) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json me = service.signInWithNewKey();
    const QString token = toQ(me["token"].get<std::string>());
    const QString id = toQ(me["id"].get<std::string>());
    const AuthApi api(service.baseUrl());

    // The chain starts from 64 zeros, which is also the root verify-ledger reports for an empty
    // ledger.
    QString root(64, QLatin1Char('0'));
    for (const char* order : {"o_1", "o_2", "o_3"}) {
        const Json posted = line(order, toStd(id));
        root = nextRoot(root, posted, id);
        // QCoro::waitFor blocks until the AuthApi coroutine answers with parsed JSON.
        const Json answer = QCoro::waitFor(api.post(QStringLiteral("/v1/ledger"), posted, token));
        EXPECT_EQ(answer["ok"], true);
        EXPECT_EQ(jread::textOr(answer, "root", QString()), root);
    }
    // Posting the same line again answers its root and adds nothing.
    const Json repeated =
        QCoro::waitFor(api.post(QStringLiteral("/v1/ledger"), line("o_1", toStd(id)), token));
    EXPECT_EQ(repeated["ok"], true);
    EXPECT_EQ(jread::textOr(repeated, "root", QString()),
              nextRoot(QString(64, QLatin1Char('0')), line("o_1", toStd(id)), id));
    // verify-ledger prints ok, the line count and the head root; a count of 3 shows the repost
    // added nothing.
    const auto [code, verdict] = service.admin({QStringLiteral("verify-ledger")});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(verdict, QStringLiteral("ok 3 ") + root);

    // The same id with cents 999 instead of 455 is a conflict, not a new line.
    const HttpReply conflict =
        service.post(QStringLiteral("/v1/ledger"), line("o_2", toStd(id), 999), token);
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.error(), QStringLiteral("ledger_conflict"));
}

TEST(ServiceLedger, AChangedEntryBreaksTheChain) {
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell to tamper with the file";
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json me = service.signInWithNewKey();
    const QString token = toQ(me["token"].get<std::string>());
    for (const char* order : {"o_1", "o_2"})
        service.post(QStringLiteral("/v1/ledger"), line(order, me["id"].get<std::string>()), token);
    QProcess tamper;
    // Turns 455 into 45 in o_1's stored text without touching its hashes, so the first line no
    // longer hashes to what was stored.
    tamper.start(sqlite, {service.dbPath(),
                          QStringLiteral("UPDATE ledger SET line = replace(line, '455', '45') "
                                         "WHERE line_id = 'o_1'")});
    ASSERT_TRUE(tamper.waitForFinished(30000));
    const auto [code, verdict] = service.admin({QStringLiteral("verify-ledger")});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(verdict, QStringLiteral("broken at o_1"));
}

TEST(ServiceLedger, Refusals) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json me = service.signInWithNewKey();
    const QString token = toQ(me["token"].get<std::string>());
    const std::string id = me["id"].get<std::string>();
    // A discarded Json value means remove the key; any other value replaces it.
    const auto changed = [&](const char* key, Json value) {
        Json body = line("o_9", id);
        if (value.is_discarded())
            body.erase(key);
        else
            body[key] = std::move(value);
        return body;
    };
    // Missing or unknown tokens give 401, and a from naming another account gives 403. Every
    // malformed field gives 400, including a fractional or textual amount, a negative fee, a
    // missing tip and a null memo.
    const struct {
        Json body;
        QString token;
        int status;
        const char* code;
    } cases[] = {
        {line("o_9", id), QString(), 401, "unauthorized"},
        {line("o_9", id), QStringLiteral("made-up-token"), 401, "unauthorized"},
        {line("o_9", "key:someone-else"), token, 403, "ledger_from"},
        {changed("id", ""), token, 400, "ledger_invalid"},
        {changed("id", Json::value_t::discarded), token, 400, "ledger_invalid"},
        {changed("kind", "taxi"), token, 400, "ledger_invalid"},
        {changed("cents", 4.55), token, 400, "ledger_invalid"},
        {changed("cents", "455"), token, 400, "ledger_invalid"},
        {changed("feeCents", -1), token, 400, "ledger_invalid"},
        {changed("tipCents", Json::value_t::discarded), token, 400, "ledger_invalid"},
        {changed("to", 7), token, 400, "ledger_invalid"},
        {changed("memo", nullptr), token, 400, "ledger_invalid"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = service.post(QStringLiteral("/v1/ledger"), c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.body.dump();
        EXPECT_EQ(reply.error(), QString::fromLatin1(c.code)) << c.body.dump();
    }
    // None of the refused lines may have been stored, so the ledger still reports zero lines and
    // the zero root.
    EXPECT_EQ(service.admin({QStringLiteral("verify-ledger")}).second,
              QStringLiteral("ok 0 ") + QString(64, QLatin1Char('0')));
}

namespace {

// Runs one or more statements on the service's database file, waiting up to five seconds for its
// locks.
void runSql(const QString& db, const QString& sql) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_busy_timeout(handle, 5000);
    EXPECT_EQ(sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(handle);
    sqlite3_close(handle);
}

} // namespace

TEST(ServiceLedger, LineIdsAreEachAccountsOwnAndHeadsAreSigned) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json payer = service.signInWithNewKey();
    const Json other = service.signInWithNewKey();
    const auto post = [&](const Json& who, std::int64_t cents) {
        return service.post(QStringLiteral("/v1/ledger"),
                            line("o_1", who["id"].get<std::string>(), cents),
                            toQ(who["token"].get<std::string>()));
    };
    // Someone who saw the payment's id posts it first; the payer's post still goes in.
    const HttpReply first = post(other, 1);
    const HttpReply paid = post(payer, 455);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(paid.status, 200);
    EXPECT_NE(paid.json["root"], first.json["root"]);
    // The reply also carries a signature, checked here only for its length of 86 characters.
    EXPECT_EQ(paid.json["signature"].get<std::string>().size(), 86u);
    // A repeat by the payer returns the very same reply, while a changed amount conflicts. Both
    // accounts' lines make up the two lines verify-ledger reports.
    EXPECT_EQ(post(payer, 455).json, paid.json);
    EXPECT_EQ(post(payer, 456).status, 409);
    EXPECT_TRUE(service.admin({QStringLiteral("verify-ledger")})
                    .second.startsWith(QStringLiteral("ok 2 ")));
}

TEST(ServiceLedger, RewrittenAndCutChainsAreCaught) {
    const auto chain = [](ServiceProcess& service) {
        const Json me = service.signInWithNewKey();
        for (const char* order : {"o_1", "o_2", "o_3"})
            service.post(QStringLiteral("/v1/ledger"), line(order, me["id"].get<std::string>()),
                         toQ(me["token"].get<std::string>()));
        return toQ(me["id"].get<std::string>());
    };
    ServiceProcess rewritten;
    ASSERT_TRUE(rewritten.started());
    const QString id = chain(rewritten);
    // The first line changed and every hash after it recomputed, as a forger would.
    QString root(64, QLatin1Char('0'));
    QString sql;
    const std::pair<const char*, int> forged[] = {{"o_1", 45}, {"o_2", 455}, {"o_3", 455}};
    for (const auto& [order, cents] : forged) {
        const Json posted = line(order, toStd(id), cents);
        const QString previous = root;
        root = nextRoot(previous, posted, id);
        // Each line is placed between single quotes without escaping, which works only because
        // these JSON lines contain no single quote.
        sql += QStringLiteral("UPDATE ledger SET line = '%1', prev_hash = '%2', hash = '%3' "
                              "WHERE line_id = '%4';")
                   .arg(toQ(dumpJson(posted)), previous, root, QString::fromLatin1(order));
    }
    runSql(rewritten.dbPath(), sql);
    EXPECT_EQ(rewritten.admin({QStringLiteral("verify-ledger")}),
              std::make_pair(1, QStringLiteral("broken at o_1")));

    ServiceProcess cut;
    ASSERT_TRUE(cut.started());
    chain(cut);
    // Deleting the last line leaves a chain that checks out line by line but no longer ends at the
    // recorded head.
    runSql(cut.dbPath(), QStringLiteral("DELETE FROM ledger WHERE line_id = 'o_3'"));
    EXPECT_EQ(cut.admin({QStringLiteral("verify-ledger")}),
              std::make_pair(1, QStringLiteral("broken at head")));
}
