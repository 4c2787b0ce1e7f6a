/*
 * Runs the built `mivo-cli` binary as a child process and checks its `khqr` and `qr` commands.
 * Each run sets `MIVO_HOME` to a temporary directory and `MIVO_MERCHANT` to `demo`, then checks
 * the exit code and the trimmed standard output and error. The PNG written by `qr` is compared
 * pixel by pixel with `QrSymbol`'s own rendering at the scale inferred from the image size.
 */
#include "pay/qr_symbol.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code;
    QByteArray out;
    QByteArray err;
};

// Waits for the child to exit and trims both streams, so trailing newlines do not affect
// comparisons.
CliRun cli(const QString& home, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVO_HOME"), home);
    env.insert(QStringLiteral("MIVO_MERCHANT"), QStringLiteral("demo"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    p.waitForFinished();
    return CliRun{p.exitCode(), p.readAllStandardOutput().trimmed(),
                  p.readAllStandardError().trimmed()};
}

// Only the rail and the amount vary; bill, purpose, label and timestamp are fixed so the payload
// is the same on every run.
QStringList khqrArgs(const char* rail, const char* amount) {
    return {QStringLiteral("khqr"),         QStringLiteral("--rail"),     QString::fromLatin1(rail),
            QStringLiteral("--amount"),     QString::fromLatin1(amount),  QStringLiteral("--bill"),
            "MIVO1214133512A1B2C3D4",       QStringLiteral("--purpose"),  QStringLiteral("gate 3"),
            QStringLiteral("--label"),      QStringLiteral("Motorcycle"), QStringLiteral("--at"),
            QStringLiteral("1797255312000")};
}

TEST(PayCli, KhqrPrintsThePayload) {
    QTemporaryDir home;
    const CliRun run = cli(home.path(), khqrArgs("aba", "2.53"));
    EXPECT_EQ(run.code, 0);
    // The `aba` payload is compared byte for byte, checksum included.
    EXPECT_EQ(run.out, "00020101021229250009demo@abaa0208ABA Bank52045812530384054042.535802KH5904"
                       "MIVO6010Phnom Penh62500122MIVO1214133512A1B2C3D40310Motorcycle0806gate "
                       "3993400131797255312000011317972562120006304CF6C");
    // The cash rail prints a plain pipe-separated line, and the amount 2.5 is padded to two
    // decimals.
    EXPECT_EQ(cli(home.path(), khqrArgs("cash", "2.5")).out,
              "CASH|KH|MIVO1214133512A1B2C3D4|USD2.50");
}

TEST(PayCli, KhqrFailuresExitTwoWithTheCode) {
    QTemporaryDir home;
    const std::pair<const char*, const char*> cases[] = {{"visa", "stripe_unconfigured"},
                                                         {"aba", "invalid_amount"}};
    // Each failure exits with 2, prints nothing on standard output and prints the error code alone
    // on standard error. The `aba` case uses amount 0 to trigger `invalid_amount`.
    for (const auto& [rail, code] : cases) {
        const CliRun run = cli(home.path(), khqrArgs(rail, rail == std::string("aba") ? "0" : "2"));
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, code);
    }
    // An unknown rail and a non-numeric amount also exit with 2; their messages are not checked.
    EXPECT_EQ(cli(home.path(), khqrArgs("paypal", "2")).code, 2);
    EXPECT_EQ(cli(home.path(), khqrArgs("aba", "two")).code, 2);
}

TEST(PayCli, QrWritesTheSymbolAsPng) {
    QTemporaryDir home;
    const QString text = QStringLiteral("CASH|KH|MIVO1214133512A1B2C3D4|USD2.50");
    const QString png = home.filePath(QStringLiteral("code.png"));
    ASSERT_EQ(cli(home.path(), {QStringLiteral("qr"), text, QStringLiteral("--png"), png}).code, 0);

    QImage written(png);
    ASSERT_FALSE(written.isNull());
    const auto symbol = QrSymbol::encode(text);
    ASSERT_TRUE(symbol);
    // The image must be square and a whole multiple of the symbol width plus a quiet zone on each
    // side. For example, with 33 modules a 330-pixel image gives a scale of 10.
    const int modules = symbol->width() + 2 * QrSymbol::kQuietZone;
    ASSERT_EQ(written.width(), written.height());
    ASSERT_EQ(written.width() % modules, 0);
    const int scale = written.width() / modules;
    EXPECT_EQ(written.convertToFormat(QImage::Format_Grayscale8), symbol->image(scale));
    // The quiet zone is white and the top-left finder pattern starts right after it.
    const int edge = QrSymbol::kQuietZone * scale;
    EXPECT_EQ(qGray(written.pixel(edge - 1, edge - 1)), 255);
    EXPECT_EQ(qGray(written.pixel(edge, edge)), 0);
    // A QR finder pattern is 7 by 7 modules with a dark outer ring. Module (6,6) is its dark
    // bottom-right corner and module (1,1) lies on the light inner ring.
    EXPECT_EQ(qGray(written.pixel(edge + 6 * scale, edge + 6 * scale)), 0);
    EXPECT_EQ(qGray(written.pixel(edge + scale, edge + scale)), 255);

    // Without `--png` the `qr` command fails with exit code 2.
    EXPECT_EQ(cli(home.path(), {QStringLiteral("qr"), text}).code, 2);
}

} // namespace
