/*
 * Pipes raw PCM through `mivo-cli ulaw encode` and back through `decode`. The samples 0, 32124
 * (bytes 7C 7D) and -32124 (bytes 84 82) must encode to FF 80 00 and decode back exactly.
 */
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QByteArray runCli(const QStringList& args, const QByteArray& input) {
    QProcess cli;
    cli.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    cli.write(input);
    // Closing the write channel sends EOF, which lets the child finish reading input and exit.
    cli.closeWriteChannel();
    cli.waitForFinished();
    EXPECT_EQ(cli.exitCode(), 0);
    return cli.readAllStandardOutput();
}

TEST(PhoneCli, MuLawBothWays) {
    const QByteArray pcm("\x00\x00\x7c\x7d\x84\x82", 6);
    const QByteArray ulaw = runCli({QStringLiteral("ulaw"), QStringLiteral("encode")}, pcm);
    EXPECT_EQ(ulaw, QByteArray("\xff\x80\x00", 3));
    EXPECT_EQ(runCli({QStringLiteral("ulaw"), QStringLiteral("decode")}, ulaw), pcm);
}

} // namespace
