/*
 * Tests MivoShell as it opens and closes the handset when a session appears or ends, and as it
 * announces the phone's address to the directory service. The fixture builds each shell on a prefs
 * file in a temporary folder with a phone factory that keeps the shell's hooks and counts opens
 * and closes, so tests can fire address reports as the phone would. An HTTP fixture stands in for
 * the service named by MIVO_API. Further tests cover the main window's language switch and final
 * snapshot, the navigator's route stack, the debug trace line and the command-line state check.
 */
#include "app/debug_log.h"
#include "app/mivo_shell.h"
#include "app/ui/main_window.h"
#include "app/ui/mivo_scope.h"
#include "app/ui/navigator.h"
#include "identity/phone_here_proof.h"
#include "support/http_fixture.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// Records how the shell drives the handset.
struct CountingPhone final : IdlePhone {
    // The counters belong to the fixture, so they still hold after the shell destroys the phone.
    int* opens;
    int* closes;
    QString* endpoint;
    CountingPhone(int* o, int* c, QString* e)
        : opens(o)
        , closes(c)
        , endpoint(e) {}
    void open(const QString& e, const QByteArray& secret) override {
        ++*opens;
        *endpoint = e;
        // Each open must carry a 32-byte secret.
        EXPECT_EQ(secret.size(), 32);
    }
    void close() override { ++*closes; }
};

class ShellTest : public ::testing::Test {
protected:
    // Each call builds a new vault on the same file, so tests can seed the file before the shell
    // exists and read it after.
    PrefsVault vault() const { return PrefsVault("mivo.state", dir.filePath("mivo.prefs")); }
    std::unique_ptr<MivoShell> shell() {
        // The hooks are kept on the fixture so tests can report the phone's own address as the
        // phone itself would.
        return std::make_unique<MivoShell>(vault(), [this](PhoneHooks hooks) {
            this->hooks = hooks;
            return std::make_unique<CountingPhone>(&opens, &closes, &endpoint);
        });
    }
    // Polls at most 200 times, 10 ms apart, which is about 2 seconds, running events in between.
    // On timeout it returns silently, so callers check afterwards.
    void waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
    }

    QTemporaryDir dir;
    PhoneHooks hooks;
    int opens = 0;
    int closes = 0;
    QString endpoint;
};

TEST_F(ShellTest, PhoneOpensAfterRestoreWithASavedSession) {
    vault().write(
        R"({"session":{"id":"u1","method":"email","displayName":"D","handle":"h","token":"t"}})");
    auto s = shell();
    s->start();
    waitUntil([&] { return opens > 0; });
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(endpoint, s->state()._deviceKey().endpointId());
    // The endpoint comes from the device key and is expected to be 52 characters long.
    EXPECT_EQ(endpoint.size(), 52);

    s->state().signOut();
    EXPECT_FALSE(s->phoneOn);
    EXPECT_EQ(closes, 1);
}

TEST_F(ShellTest, SigningOutWhileTheKeyLoadsKeepsThePhoneClosed) {
    auto s = shell();
    // The key load now takes 50 ms, which leaves time to sign out while it is still pending.
    s->loadKey = [st = &s->state()]() -> QCoro::Task<DeviceKey> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        co_return st->_deviceKey();
    };
    s->state().ready = true;
    s->state().session = Session{"u1", "email", "D", "h", QString("t")};
    s->state().notifyListeners();
    // The phone counts as on as soon as a session appears, before the key has loaded.
    EXPECT_TRUE(s->phoneOn);
    s->state().session.reset();
    s->state().notifyListeners();
    // 150 ms is enough for the delayed key load to finish; the pending boot must not open the
    // phone once the session is gone.
    QTest::qWait(150);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(closes, 1);

    // A later sign-in boots again and only the newest boot opens.
    s->state().session = Session{"u1", "email", "D", "h", QString("t")};
    s->state().notifyListeners();
    waitUntil([&] { return opens > 0; });
    EXPECT_EQ(opens, 1);
}

TEST_F(ShellTest, AddressReportsAreAnnouncedOnceAndRetriedAfterAFailure) {
    for (int status : {200, 500}) {
        HttpFixture http;
        http.route("POST", "/v1/phone/here",
                   HttpAnswer::json(status, status < 400 ? "{}" : "{\"error\":\"down\"}"));
        const auto& requests = http.requests();
        // The shell reads MIVO_API when it is built, so the variable is set before shell() is
        // called.
        qputenv("MIVO_API", http.baseUrl().toUtf8());
        auto s = shell();
        s->handset();
        s->state().session = Session{"u1", "email", "D", "h", QString("tok")};
        hooks.ownAddressKnown("ep", "addr1");
        hooks.ownAddressKnown("ep", "addr1");
        // For the failing status the wait also requires lastListed to be empty, that is, the
        // failure has been handled.
        waitUntil([&] { return !requests.empty() && (status == 200 || s->lastListed.isEmpty()); });
        ASSERT_EQ(requests.size(), 1);
        const Json body = Json::parse(requests[0].body.toStdString());
        // The request's own "at" value is fed back in, because the time it carries cannot be
        // predicted.
        EXPECT_EQ(body,
                  phoneHereBody(s->state()._deviceKey(), "addr1", "u1", body["at"].get<qint64>()));
        if (status == 200) {
            // After a success the shell keeps endpoint and address joined by a space, and a repeat
            // of the same pair sends nothing.
            EXPECT_EQ(s->lastListed, "ep addr1");
            hooks.ownAddressKnown("ep", "addr1");
            QTest::qWait(50);
            EXPECT_EQ(requests.size(), 1);
        } else {
            EXPECT_EQ(s->lastListed, "");
            // After a failure nothing is remembered, so the same pair is sent again.
            hooks.ownAddressKnown("ep", "addr1");
            waitUntil([&] { return requests.size() == 2; });
            EXPECT_EQ(requests.size(), 2);
        }
        qunsetenv("MIVO_API");
    }
}

TEST_F(ShellTest, DirectoryEntryIsToldAgainWhileThePhoneIsOn) {
    HttpFixture http;
    http.route("POST", "/v1/phone/here", HttpAnswer::json(200, "{}"));
    qputenv("MIVO_API", http.baseUrl().toUtf8());
    auto s = shell();
    qunsetenv("MIVO_API");
    // With a 20 ms period, three tellings arrive well within the wait.
    s->relistEvery = std::chrono::milliseconds(20);
    s->handset();
    s->state().ready = true;
    s->state().session = Session{"u1", "email", "D", "h", QString("tok")};
    s->state().notifyListeners();
    ASSERT_TRUE(s->phoneOn);
    hooks.ownAddressKnown("ep", "addr1");
    // The market's order book asks the same service too; only the directory's
    // tellings count here.
    waitUntil([&] { return http.requestsTo("POST", "/v1/phone/here").size() >= 3; });
    ASSERT_GE(http.requestsTo("POST", "/v1/phone/here").size(), 3);
    for (const HttpRecord& r : http.requestsTo("POST", "/v1/phone/here")) {
        const Json body = Json::parse(r.body.toStdString());
        EXPECT_EQ(body,
                  phoneHereBody(s->state()._deviceKey(), "addr1", "u1", body["at"].get<qint64>()));
    }

    // Signed out, the entry is left to expire.
    s->state().signOut();
    // A telling already on its way may still land.
    QTest::qWait(50);
    // After the grace period the count must stay fixed across the next 100 ms, which is five
    // periods.
    const auto told = http.requestsTo("POST", "/v1/phone/here").size();
    QTest::qWait(100);
    EXPECT_EQ(http.requestsTo("POST", "/v1/phone/here").size(), told);
}

TEST_F(ShellTest, NoAnnouncementWithoutAToken) {
    auto s = shell();
    s->handset();
    s->state().session = Session{"u1", "email", "D", "h", QString()};
    hooks.ownAddressKnown("ep", "addr1");
    // An empty token means no request is made and nothing is recorded as listed.
    EXPECT_EQ(s->lastListed, "");
}

TEST_F(ShellTest, BackgroundFlushesAPendingSave) {
    auto s = shell();
    // A one-minute delay keeps the pending save from landing by itself during the test, so only
    // the flush can write it.
    s->state().saveDelayMs = 60000;
    s->state().note = "before pause";
    s->state().notifyListeners();
    s->onBackground();
    s->state().waitForWrites();
    EXPECT_NE(vault().read()->indexOf("before pause"), -1);
}

TEST_F(ShellTest, WindowStartsInKhmerAndClosingLeavesASnapshot) {
    {
        MainWindow window(vault(), {});
        window.show();
        EXPECT_EQ(window.windowTitle(), "Mivo");
        // Pages on the navigator find the window's state through MivoScope.
        EXPECT_EQ(&MivoScope::of(window.navigator().top()), &window.state());
        auto* spinner = window.findChild<QWidget*>("front_gate_spinner");
        ASSERT_TRUE(spinner);
        waitUntil([&] { return window.state().ready; });
        auto* title = window.findChild<QLabel*>("title_text");
        ASSERT_TRUE(title);
        // Before toggling, the title is shown in Khmer.
        EXPECT_EQ(title->text(), QString::fromUtf8("ជជែក"));
        window.state().toggleLocale();
        EXPECT_EQ(window.state().locale, "en");
        EXPECT_EQ(title->text(), "Chat");
        window.close();
    }
    const Json saved = Json::parse(vault().read()->toStdString());
    // The saved snapshot has 30 top-level keys, the same count the command-line check prints.
    EXPECT_EQ(saved.size(), 30u);
    EXPECT_EQ(saved["locale"], "en");
    EXPECT_EQ(saved["keySeed"].get<std::string>().size(), 43u);
}

TEST(Navigator, KeepsTheRouteStack) {
    Navigator nav;
    auto* first = new QWidget;
    nav.push(first);
    // Popping the only route fails and leaves it in place.
    EXPECT_FALSE(nav.pop());
    nav.push(new QWidget);
    auto* third = new QWidget;
    nav.push(third);
    EXPECT_EQ(nav.top(), third);
    auto* replacement = new QWidget;
    // Replace swaps the top route without changing the depth.
    nav.replace(replacement);
    EXPECT_EQ(nav.depth(), 3);
    EXPECT_EQ(nav.top(), replacement);
    nav.popToFirst();
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.top(), first);
    EXPECT_EQ(Navigator::of(first), &nav);
}

TEST(DebugLog, WritesTheExactLine) {
    // Every field, its order and the constant session and run ids must match byte for byte, ending
    // with a line feed.
    EXPECT_EQ(debugLine(1797255312000, "hub.cpp:_bind", "bound", Json{{"port", 4433}}, "A"),
              R"({"sessionId":"3c7c95","timestamp":1797255312000,"location":"hub.cpp:_bind",)"
              R"("message":"bound","data":{"port":4433},"hypothesisId":"A","runId":"post-fix"})"
              "\n");
}

TEST(DebugLog, AppendsOnlyWhenTheSettingNamesAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/trace.ndjson");
    qunsetenv("MIVO_TRACE");
    debugLog("here", "nothing", Json::object(), "A");
    // With MIVO_TRACE unset, nothing is written and no file is created.
    EXPECT_FALSE(QFile::exists(path));
    qputenv("MIVO_TRACE", path.toUtf8());
    debugLog("here", "one", Json::object(), "A");
    debugLog("here", "two", Json::object(), "B");
    qunsetenv("MIVO_TRACE");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Two lines, each ending in a line feed, split into three parts, the last one empty.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(Json::parse(lines[1].toStdString())["message"], "two");
}

TEST(Cli, StateCheckPrintsTheNormalisedSnapshot) {
    QTemporaryDir dir;
    QFile f(dir.filePath("snap.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The input has an out-of-range radius, an unsupported locale, a number where text belongs and
    // an unknown key.
    f.write(R"({"radiusKm":500,"locale":"fr","note":7,"unknown":true})");
    f.close();
    QProcess cli;
    cli.start(MIVO_BIN_DIR "/mivo-cli", {"state", "check", f.fileName()});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    const Json out = Json::parse(cli.readAllStandardOutput().toStdString());
    // Missing keys are filled in, up to the full 30. The radius is brought down to 101, the locale
    // falls back to km, the note becomes the string "7", and a 43-character key seed is generated.
    EXPECT_EQ(out.size(), 30u);
    EXPECT_EQ(out["radiusKm"], 101.0);
    EXPECT_EQ(out["locale"], "km");
    EXPECT_EQ(out["note"], "7");
    EXPECT_EQ(out["keySeed"].get<std::string>().size(), 43u);
}

} // namespace
