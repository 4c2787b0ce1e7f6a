/*
 * Runs the mivo-cli peer commands as child processes and checks their JSON output lines. A
 * listener started first prints its own addr and endpoint. The send and ping runs then dial that
 * addr, and the listener's later lines report the received line and the path its connection took.
 * Other tests reuse one home folder across two listener runs, and check the exit code for an
 * address that cannot be read.
 */
#include "net/cli_process.h"
#include "net_fixture.h"

#include "model/json_read.h"
#include "model/json_text.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CliPeer, SendAndPingReachAListener) {
    CliProcess listener({QStringLiteral("peer"), QStringLiteral("listen")});
    const Json own = listener.nextLine();
    const QString addr = jread::text(own, "addr");
    ASSERT_TRUE(NodeAddr::fromText(addr)) << dumpJson(own);
    // The listener's endpoint and, below, the sender's peer id are both expected as 52-character
    // texts.
    EXPECT_EQ(jread::text(own, "endpoint").size(), 52);

    CliProcess sender({QStringLiteral("peer"), QStringLiteral("send"), addr,
                       QStringLiteral("{\"kind\":\"say\",\"text\":\"ជំរាបសួរ\"}")});
    ASSERT_TRUE(sender.finished());
    EXPECT_EQ(sender.process.exitCode(), 0) << sender.process.readAllStandardError().constData();
    // The line, and the path of its connection: on one machine, a direct one.
    Json got, path;
    // The received line and the path report may come in either order. A line with a path member
    // fills path and any other fills got, while a null line means the listener went quiet.
    while (got.is_null() || path.is_null()) {
        const Json next = listener.nextLine();
        ASSERT_FALSE(next.is_null());
        (jread::member(next, "path") ? path : got) = next;
    }
    EXPECT_EQ(jread::text(path, "alpn"), QStringLiteral("mivo-talk/1"));
    EXPECT_EQ(jread::text(path, "path"), QStringLiteral("direct"));
    EXPECT_EQ(jread::text(got, "alpn"), QStringLiteral("mivo-talk/1"));
    EXPECT_EQ(jread::text(got, "line"), QStringLiteral("{\"kind\":\"say\",\"text\":\"ជំរាបសួរ\"}"));
    EXPECT_EQ(jread::text(got, "peer").size(), 52);

    CliProcess pinger({QStringLiteral("peer"), QStringLiteral("ping"), addr,
                       QStringLiteral("--count"), QStringLiteral("10")});
    const Json result = pinger.nextLine();
    ASSERT_TRUE(pinger.finished());
    EXPECT_EQ(pinger.process.exitCode(), 0) << pinger.process.readAllStandardError().constData();
    EXPECT_EQ(jread::wholeOr(result, "sent", -1), 10);
    // Ten pings are sent, so at least six must come back.
    EXPECT_GT(jread::wholeOr(result, "received", -1), 5);
    EXPECT_GT(jread::wholeOr(result, "rttMedianUs", -1), 0);
}

TEST(CliPeer, TheListenerKeepsItsDeviceKey) {
    QString first;
    // Both runs share one folder, so the second listener starts from what the first left in
    // MIVO_HOME. CliProcess is not used because it makes a fresh folder each time.
    QTemporaryDir home;
    for (int run = 0; run < 2; ++run) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIVO_HOME"), home.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"),
                      {QStringLiteral("peer"), QStringLiteral("listen")});
        ASSERT_TRUE(waitUntil([&] { return process.canReadLine(); }));
        const QString id = jread::text(
            parseJson(QString::fromUtf8(process.readLine())).value_or(Json()), "endpoint");
        process.kill();
        process.waitForFinished();
        if (run == 0)
            first = id;
        else
            EXPECT_EQ(id, first);
    }
}

TEST(CliPeer, BadArgumentsGiveUsage) {
    CliProcess bad({QStringLiteral("peer"), QStringLiteral("send"), QStringLiteral("%%"),
                    QStringLiteral("x")});
    ASSERT_TRUE(bad.finished());
    // The address %% cannot be read, and the run must end with code 2 rather than 0.
    EXPECT_EQ(bad.process.exitCode(), 2);
}

} // namespace
