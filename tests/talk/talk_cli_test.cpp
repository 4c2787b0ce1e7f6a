/*
 * Runs the command-line binary as a child process to test talk append and talk check end to end.
 * cli feeds the given bytes on standard input and returns the exit code with the trimmed standard
 * output. The test appends two lines, passing the first back as the chain on input, then checks
 * the chain unchanged, with an edited text, and with an entry that is not an object.
 */
#include "model/json_text.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code;
    QString out;
};

CliRun cli(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QString::fromUtf8(MIVO_BIN_DIR "/mivo-cli"), args);
    p.write(input);
    // Closing the write channel ends the child's input so it can finish. waitForFinished uses Qt's
    // default timeout.
    p.closeWriteChannel();
    p.waitForFinished();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

// Name and who are passed empty and the time has a fixed offset, so the output is reproducible.
QStringList appendArgs(const QString& text) {
    return {QStringLiteral("talk"),   QStringLiteral("append"),
            QStringLiteral("--room"), QStringLiteral("front"),
            QStringLiteral("--kind"), QStringLiteral("text"),
            QStringLiteral("--name"), QString(),
            QStringLiteral("--who"),  QString(),
            QStringLiteral("--text"), text,
            QStringLiteral("--at"),   QStringLiteral("2026-01-05T16:03:07.045+07:00")};
}

TEST(TalkCli, AppendThenCheck) {
    const CliRun first = cli(appendArgs(QStringLiteral("hello")), QByteArray());
    ASSERT_EQ(first.code, 0);
    // The empty name becomes Guest and the time is converted to UTC with its milliseconds kept.
    // The first line has seq 1 and an empty prev.
    EXPECT_EQ(
        first.out,
        QStringLiteral(
            R"({"seq":1,"room":"front","kind":"text","name":"Guest","who":"",)"
            R"("at":"2026-01-05T09:03:07.045Z","text":"hello","prev":"",)"
            R"("proof":"d80fd386255836f0345534f52282b2b7bb52623708e070e66991be5b13f7cb6c"})"));

    Json chain = Json::array({*parseJson(first.out)});
    // The existing chain is given on standard input, so the new line continues it with seq 2.
    const CliRun second =
        cli(appendArgs(QStringLiteral("again")), QByteArray(dumpJson(chain).c_str()));
    ASSERT_EQ(second.code, 0);
    chain.push_back(*parseJson(second.out));
    EXPECT_EQ(chain[1]["seq"], 2);

    const QStringList check = {QStringLiteral("talk"), QStringLiteral("check")};
    EXPECT_EQ(cli(check, QByteArray(dumpJson(chain).c_str())).out, QStringLiteral("ok"));
    EXPECT_EQ(cli(check, QByteArray(dumpJson(chain).c_str())).code, 0);

    Json edited = chain;
    edited[1]["text"] = "changed";
    // Changing one line's text makes check exit with 1 and name that line's seq.
    const CliRun broken = cli(check, QByteArray(dumpJson(edited).c_str()));
    EXPECT_EQ(broken.code, 1);
    EXPECT_EQ(broken.out, QStringLiteral("broken at seq 2"));

    // An entry that is not an object is reported at its own position, seq 1.
    Json notALine = chain;
    notALine[0] = "hello";
    EXPECT_EQ(cli(check, QByteArray(dumpJson(notALine).c_str())).out,
              QStringLiteral("broken at seq 1"));
}

} // namespace
