/*
 * Runs the mivo-cli binary as a child process against a running service, as a seller and a buyer
 * who each have their own home. Each run reports its exit code, trimmed stderr and one JSON value
 * per stdout line. The test walks a shop from opening, through a bulk item sheet, a buyer's search
 * and order, to the seller accepting the order and the buyer being refused.
 */
#include "service/market_fixture.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code = -1;
    std::vector<Json> lines;
    QString error;
};

// An install of mivo-cli with its own home, signed in to the service.
struct CliInstall {
    QTemporaryDir home;
    QString api;

    // Writes a signed-in session into a preferences file under the temporary home, so each command
    // starts already signed in as `name`.
    CliInstall(const ServiceProcess& service, const QString& name)
        : api(service.baseUrl()) {
        MivoState state(
            PrefsVault(QStringLiteral("mivo.state"), home.filePath(QStringLiteral("mivo.prefs"))));
        state.session = sessionOf(service.signInWithNewKey(name), name);
        state.save();
        // Waits for the file to reach disk; without it a child process could start before the
        // session is written.
        state.waitForWrites();
    }
    // Points the binary at this home and at the service through MIVO_HOME and MIVO_API, and feeds
    // `input` on stdin. Only stdout lines that parse as JSON are kept, so the blank piece after
    // the last newline is dropped.
    CliRun run(const QStringList& args, const QByteArray& input = {}) const {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIVO_HOME"), home.path());
        env.insert(QStringLiteral("MIVO_API"), api);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
        cli.write(input);
        // Closing stdin gives the child end of input, so a sheet read from it finishes, and an
        // empty input ends at once.
        cli.closeWriteChannel();
        cli.waitForFinished(120000);
        CliRun out;
        out.code = cli.exitCode();
        out.error = QString::fromUtf8(cli.readAllStandardError()).trimmed();
        for (const QByteArray& line : cli.readAllStandardOutput().split('\n'))
            if (auto json = parseJson(line))
                out.lines.push_back(*json);
        return out;
    }
};

} // namespace

TEST(MarketCli, ASellerAndABuyerDriveTheMarketFromATerminal) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    CliInstall seller(service, QStringLiteral("Sok"));
    CliInstall buyer(service, QStringLiteral("Dara"));
    const QString photo = seller.home.filePath(QStringLiteral("scarf.png"));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pictureBytes(120, 80, Qt::darkRed, "PNG"));
    }

    const CliRun opened = seller.run({QStringLiteral("shop"), QStringLiteral("open"),
                                      QStringLiteral("--name"), QStringLiteral("Sok's Silk"),
                                      QStringLiteral("--seller-name"), QStringLiteral("Sok"),
                                      QStringLiteral("--seller-phone"), QStringLiteral("012345678"),
                                      QStringLiteral("--seller-id"), QStringLiteral("123456")});
    ASSERT_EQ(opened.code, 0) << opened.error.toStdString();
    ASSERT_EQ(opened.lines.size(), 1u);
    // A fresh home has no shops, so the first local id is b_1; the market knows the shop by its
    // serviceId.
    EXPECT_EQ(textAt(opened.lines[0], "id"), QStringLiteral("b_1"));
    EXPECT_EQ(textAt(opened.lines[0], "published"), QStringLiteral("live"));

    // A sheet whose price has a decimal comma is refused with its row.
    const QStringList add = {QStringLiteral("shop"),
                             QStringLiteral("add"),
                             QStringLiteral("b_1"),
                             QStringLiteral("--photo"),
                             photo,
                             QStringLiteral("--many")};
    // The second row's price uses a decimal comma, which the CLI refuses with exit code 1, naming
    // row 2 counted from 1. The shop list later shows only the two items of the good sheet, so the
    // refused sheet added nothing.
    const CliRun comma = seller.run(add, "ស្បៃ, 18\nភួយ, 4,50\n");
    EXPECT_EQ(comma.code, 1);
    EXPECT_EQ(comma.error, QStringLiteral("item_comma row 2"));
    const CliRun added = seller.run(add, "ស្បៃសូត្រ, 18\nក្រមា, 4.50\n");
    ASSERT_EQ(added.code, 0) << added.error.toStdString();
    ASSERT_EQ(added.lines.size(), 2u);
    for (const Json& line : added.lines)
        EXPECT_EQ(textAt(line, "published"), QStringLiteral("live"));
    const CliRun listed = seller.run({QStringLiteral("shop"), QStringLiteral("list")});
    ASSERT_EQ(listed.lines.size(), 1u);
    EXPECT_EQ(listed.lines[0]["items"], 2);

    const CliRun found =
        buyer.run({QStringLiteral("market"), QStringLiteral("browse"), QStringLiteral("--city"),
                   QStringLiteral("phnom_penh"), QStringLiteral("--q"), QStringLiteral("ក្រមា")});
    ASSERT_EQ(found.code, 0) << found.error.toStdString();
    ASSERT_EQ(found.lines.size(), 1u);
    // The buyer sees the shop under its market id, not under the seller's local b_1.
    EXPECT_EQ(textAt(found.lines[0], "id"), textAt(opened.lines[0], "serviceId"));

    const CliRun ordered = buyer.run({QStringLiteral("order"), textAt(added.lines[1], "serviceId"),
                                      QStringLiteral("--qty"), QStringLiteral("2")});
    ASSERT_EQ(ordered.code, 0) << ordered.error.toStdString();
    ASSERT_EQ(ordered.lines.size(), 1u);
    // Two of the 4.50 item: 2 × 450 = 900 cents.
    EXPECT_EQ(jread::wholeOr(ordered.lines[0], "cents", 0), 900);
    const QString orderId = textAt(ordered.lines[0], "id");

    const CliRun incoming = seller.run({QStringLiteral("shop"), QStringLiteral("orders")});
    ASSERT_EQ(incoming.lines.size(), 1u);
    EXPECT_EQ(textAt(incoming.lines[0], "buyerName"), QStringLiteral("Dara"));
    const CliRun accepted = seller.run(
        {QStringLiteral("shop"), QStringLiteral("orders"), orderId, QStringLiteral("accepted")});
    ASSERT_EQ(accepted.code, 0) << accepted.error.toStdString();
    EXPECT_EQ(textAt(accepted.lines[0], "status"), QStringLiteral("accepted"));
    // The buyer cannot move the seller's order.
    const CliRun notTheirs = buyer.run(
        {QStringLiteral("shop"), QStringLiteral("orders"), orderId, QStringLiteral("ready")});
    // Only the shop's owner may change an order's status; the buyer's try fails with exit code 1.
    EXPECT_EQ(notTheirs.code, 1);
    EXPECT_EQ(notTheirs.error, QStringLiteral("not_owner"));
}
