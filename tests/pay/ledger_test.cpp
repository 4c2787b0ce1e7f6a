/*
 * Tests the client side of recording a payment: `postLedger` sends one ledger line, and
 * `AfterPayment::record` posts the paid order. Each test points an `AuthApi` at a `CannedHttp`
 * server that returns a preset status and body and keeps every request it receives. The coroutines
 * are driven to completion with `QCoro::waitFor`, so every check runs after the exchange has
 * finished. Thrown failures are turned into their error code inside a coroutine first, because
 * `waitFor` does not return the exception.
 */
#include "rides/canned_http.h"

#include "model/state.h"
#include "pay/after_payment.h"
#include "pay/ledger.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One fixed ledger line is used by every direct post. It is compared with the parsed request body,
// so the line must reach the server unchanged.
const Json kLine = Json::parse(R"({"id":"MIVO1","kind":"cart","from":"guest_1","to":"mivo",)"
                               R"("cents":588,"feeCents":29,"tipCents":0,"memo":""})");

// Returns the root from the server's answer on success. With an empty token it returns nullopt
// without sending anything, as `SignedOutSendsNothing` expects.
std::optional<QString> post(CannedHttp& server, const QString& token) {
    return QCoro::waitFor(postLedger(kLine, token, AuthApi(server.url())));
}

// Catches inside a coroutine: QCoro's waitFor does not hand an exception back.
QCoro::Task<QString> codeOf(QString url) {
    try {
        co_await postLedger(kLine, QString::fromLatin1("tok"), AuthApi(url));
    } catch (const AuthApiException& e) {
        co_return e.code();
    }
    // Reached only when the post completes without throwing, so a case that wrongly succeeds fails
    // with a readable value instead of an empty string.
    co_return QString::fromLatin1("(none)");
}

QString failureOf(CannedHttp& server) {
    return QCoro::waitFor(codeOf(server.url()));
}

TEST(Ledger, PostsTheLineWithTheBearer) {
    CannedHttp server;
    server.answer(200, R"({"ok":true,"root":"ab12"})");
    EXPECT_EQ(post(server, QStringLiteral("tok")), QStringLiteral("ab12"));
    ASSERT_EQ(server.requests.size(), 1);
    const CannedHttp::Request& r = server.requests.front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/ledger");
    EXPECT_EQ(r.header("authorization"), "Bearer tok");
    EXPECT_EQ(parseJson(r.body), kLine);
}

TEST(Ledger, SignedOutSendsNothing) {
    CannedHttp server;
    EXPECT_EQ(post(server, QString()), std::nullopt);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST(Ledger, AnswersWithoutARootFail) {
    struct Case {
        int status;
        const char* body;
        const char* code;
    };
    // A 200 answer counts only if `ok` is the JSON boolean true and `root` is a non-empty string;
    // every other shape gives `ledger_failed`. A 401 answer passes its `error` field through as
    // the code.
    const Case cases[] = {
        {200, R"({"ok":true})", "ledger_failed"},
        {200, R"({"ok":true,"root":""})", "ledger_failed"},
        {200, R"({"ok":false,"root":"ab12"})", "ledger_failed"},
        {200, R"({"ok":"true","root":"ab12"})", "ledger_failed"},
        {200, R"({})", "ledger_failed"},
        {401, R"({"error":"session_expired"})", "session_expired"},
    };
    for (const Case& c : cases) {
        // A new server for each case keeps one case's answer and requests apart from the next.
        CannedHttp server;
        server.answer(c.status, c.body);
        EXPECT_EQ(failureOf(server), QString::fromLatin1(c.code)) << c.body;
    }
}

// `dir` is declared before `state`, so the temporary directory exists when the prefs file path is
// built. Because members are destroyed in reverse order, it also outlives the state.
class Paid : public ::testing::Test {
protected:
    PaidOutcome record(CannedHttp& server) {
        // A fresh `AfterPayment` is built for each call, so each record uses only the server it is
        // given.
        return QCoro::waitFor(AfterPayment(state, AuthApi(server.url())).record("MIVO1"));
    }
    void signIn() {
        state.session =
            Session{QStringLiteral("acct_7"), QStringLiteral("email"), QStringLiteral("Dara"),
                    QStringLiteral("dara"), QStringLiteral("tok")};
    }

    QTemporaryDir dir;
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("mivo.prefs"))};
};

TEST_F(Paid, SignedInPostsTheOrder) {
    signIn();
    Booking b;
    b.title = QStringLiteral("Car to Kandal");
    b.amountUsd = 4.55;
    state.setBooking(b);
    CannedHttp server;
    server.answer(200, R"({"ok":true,"root":"ab12"})");
    EXPECT_EQ(record(server), PaidOutcome::received);
    ASSERT_EQ(server.requests.size(), 1);
    // The body sent for a signed-in checkout is exactly what `ledgerLineFor` builds from the
    // current state.
    EXPECT_EQ(parseJson(server.requests.front().body), ledgerLineFor(state, "MIVO1"));
}

TEST_F(Paid, FailuresKeepTheCheckout) {
    signIn();
    state.qty.set(QStringLiteral("orange"), 1);
    CannedHttp refusing;
    refusing.answer(403, R"({"error":"forbidden"})");
    // An HTTP refusal and an answer without a root both give `ledgerFailed`, not `failed`.
    EXPECT_EQ(record(refusing), PaidOutcome::ledgerFailed);
    CannedHttp empty;
    empty.answer(200, R"({"ok":true})");
    EXPECT_EQ(record(empty), PaidOutcome::ledgerFailed);
    QString url;
    {
        // The server is destroyed when this block ends, so its URL points at a port that no longer
        // listens and the post cannot connect.
        CannedHttp gone;
        url = gone.url();
    }
    EXPECT_EQ(QCoro::waitFor(AfterPayment(state, AuthApi(url)).record("MIVO1")),
              PaidOutcome::failed);
    // None of the three failures clears the checkout, so the order can still be paid or retried.
    EXPECT_TRUE(state.hasPayable());
}

TEST_F(Paid, SignedOutGoesOnWithoutPosting) {
    state.qty.set(QStringLiteral("orange"), 1);
    CannedHttp server;
    // A signed-out user still gets `received`, and no request is made.
    EXPECT_EQ(record(server), PaidOutcome::received);
    EXPECT_TRUE(server.requests.isEmpty());
}

} // namespace
