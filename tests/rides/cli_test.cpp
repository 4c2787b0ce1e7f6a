/*
 * Runs the built mivo-cli binary as a child process against a temporary home and checks its JSON
 * output and exit codes. cli() starts each run: it sets MIVO_HOME so the tool reads prefs only
 * from that directory, feeds stdin, and returns the exit code with trimmed stdout. Price checks
 * pipe a quote back into the tool. Card adoption is tested by saving state into the same home the
 * tool reads.
 */
#include "model/state.h"
#include "rides/rate_card.h"
#include "rides/trip_quote.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code;
    QByteArray out;
};

CliRun cli(const QString& home, const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVO_HOME"), home);
    p.setProcessEnvironment(env);
    // MIVO_BIN_DIR is a string literal joined to the path at compile time. Closing the write
    // channel gives the tool end of input, and waitForFinished uses its default timeout.
    p.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished();
    return CliRun{p.exitCode(), p.readAllStandardOutput().trimmed()};
}

// Start and end are the same point, but the explicit 6500 m route and 20 traffic minutes make the
// quote routed.
const QStringList kRide = {QStringLiteral("price"),
                           QStringLiteral("--kind"),
                           QStringLiteral("ride"),
                           QStringLiteral("--from"),
                           QStringLiteral("11.5564,104.9282"),
                           QStringLiteral("--to"),
                           QStringLiteral("11.5564,104.9282"),
                           QStringLiteral("--vehicle"),
                           QStringLiteral("car"),
                           QStringLiteral("--route-meters"),
                           QStringLiteral("6500"),
                           QStringLiteral("--traffic"),
                           QStringLiteral("20")};

TEST(RidesCli, PricesWithTheInstallCardAndChecks) {
    QTemporaryDir home;
    const CliRun builtIn = cli(home.path(), kRide);
    ASSERT_EQ(builtIn.code, 0);
    const auto quote = TripQuote::fromJson(*parseJson(builtIn.out));
    ASSERT_TRUE(quote);
    // 455 matches the ride fare 50 + 22 × 6.5 + 3 × 20 = 253, scaled by the car's 1.8.
    EXPECT_EQ(quote->cents, 455);
    EXPECT_TRUE(quote->routed);
    EXPECT_TRUE(builtIn.out.startsWith(R"({"card":"mivo-kh-1","kind":"ride","vehicle":"car",)"));

    // price check reads a quote on stdin. It prints true and exits 0 when the proof matches. A
    // one-cent edit prints false and exits 1, and unparsable input also exits 1.
    EXPECT_EQ(cli(home.path(), {QStringLiteral("price"), QStringLiteral("check")}, builtIn.out).out,
              "true");
    TripQuote edited = *quote;
    edited.cents = 454;
    const CliRun tampered = cli(home.path(), {QStringLiteral("price"), QStringLiteral("check")},
                             QByteArray::fromStdString(dumpJson(edited.toJson())));
    EXPECT_EQ(tampered.code, 1);
    EXPECT_EQ(tampered.out, "false");
    EXPECT_EQ(cli(home.path(), {QStringLiteral("price"), QStringLiteral("check")}, "{").code, 1);

    // The adopted card reaches the tool only through the saved MivoState in its home. The registry
    // is then reset so this process goes back to the built-in card, while the child process loads
    // the saved one.
    RateCard::resetRegistry();
    RateCard served = RateCard::builtIn();
    served.id = QStringLiteral("mivo-kh-2");
    served.scales = {{QStringLiteral("car"), 200}};
    RateCard::adopt(served);
    MivoState(PrefsVault(QStringLiteral("mivo.state"), home.filePath(QStringLiteral("mivo.prefs"))))
        .save();
    RateCard::resetRegistry();

    const CliRun adopted = cli(home.path(), kRide);
    EXPECT_TRUE(adopted.out.contains(R"("card":"mivo-kh-2")"));
    // The card's scale of 200 doubles the 253 base to 506.
    EXPECT_TRUE(adopted.out.contains(R"("cents":506)"));
    EXPECT_EQ(cli(home.path(), {QStringLiteral("price"), QStringLiteral("check")}, adopted.out).out,
              "true");
}

// gap prints crow, walk and drive legs as JSON. A latitude of 91 or a NaN coordinate ends with
// exit code 2.
TEST(RidesCli, GapAndBadInput) {
    QTemporaryDir home;
    const CliRun gap = cli(home.path(), {QStringLiteral("gap"), QStringLiteral("11.5564,104.9282"),
                                      QStringLiteral("13.3633,103.8564")});
    // Walk and drive metres are the crow distance times 1.15 and 1.3, e.g. 232183 × 1.3 = 301838.
    EXPECT_EQ(gap.out, R"({"crow":{"meters":232183,"minutes":0,"routed":false},)"
                       R"("walk":{"meters":267010,"minutes":3205,"routed":false},)"
                       R"("drive":{"meters":301838,"minutes":906,"routed":false}})");
    EXPECT_EQ(
        cli(home.path(), {QStringLiteral("gap"), QStringLiteral("91,0"), QStringLiteral("0,0")})
            .code,
        2);
    EXPECT_EQ(
        cli(home.path(), {QStringLiteral("price"), QStringLiteral("--kind"), QStringLiteral("ride"),
                          QStringLiteral("--from"), QStringLiteral("nan,1"), QStringLiteral("--to"),
                          QStringLiteral("1,1")})
            .code,
        2);
}

} // namespace
