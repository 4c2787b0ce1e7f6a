/*
 * Runs the mivo-cli binary as a child process against a real service and checks its exit code, its
 * trimmed stdout and stderr, and the session the install keeps. Each temporary directory passed as
 * MIVO_HOME acts as a separate install of the same service. Passwords go in on stdin, and stored
 * state is read back through the install's own `state show` command.
 */
#include "service/service_fixture.h"

#include "identity/auth_api.h"
#include "identity/device_key.h"
#include "model/json_read.h"

#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// code stays -1 until a run fills it in.
struct CliRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// mivo-cli with its install at `home`, pointed at `service`, `input` on stdin.
CliRun cli(const QString& home, const ServiceProcess& service, const QStringList& args,
           const QByteArray& input = QByteArray()) {
    QProcess p;
    // Starts from the test's own environment and overrides only the install directory and the
    // service address, so each run with the same home sees the same stored state and talks to this
    // service.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVO_HOME"), home);
    env.insert(QStringLiteral("MIVO_API"), service.baseUrl());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    p.write(input);
    // Closing the write channel gives the CLI end of input after the given bytes, so a command
    // that reads stdin is not left waiting until the 60-second limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return CliRun{p.exitCode(), p.readAllStandardOutput().trimmed(),
                  p.readAllStandardError().trimmed()};
}

// The session the install's snapshot holds, as `state show` prints it.
Json storedSession(const QString& home, const ServiceProcess& service) {
    // Yields a null Json when `state show` prints no JSON or the JSON has no session member; the
    // failed sign-in check below relies on that.
    const auto shown = parseJson(cli(home, service, {"state", "show"}).out);
    const Json* session = shown ? jread::member(*shown, "session") : nullptr;
    return session ? *session : Json();
}

} // namespace

TEST(SignInCli, EmailSignsTheInstallInWithThePasswordFromStdin) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const HttpReply made = service.post(
        QStringLiteral("/v1/auth/email/register"),
        Json{{"email", "dara@example.com"}, {"password", "long enough pass"}, {"name", "Dara"}});
    ASSERT_EQ(made.status, 200);
    QTemporaryDir home;

    const CliRun wrong =
        cli(home.path(), service, {"sign-in", "email", "dara@example.com"}, "not the password\n");
    // A wrong password exits with code 1, puts the service's error code on stderr and stores no
    // session.
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.err, "sign-in failed: credentials_invalid");
    EXPECT_TRUE(storedSession(home.path(), service).is_null());

    // Spaces belong to the password; only the line end is not part of it.
    const CliRun right =
        cli(home.path(), service, {"sign-in", "email", "dara@example.com"}, "long enough pass\r\n");
    ASSERT_EQ(right.code, 0) << right.err.toStdString();
    const auto printed = parseJson(right.out);
    ASSERT_TRUE(printed) << right.out.toStdString();
    EXPECT_EQ((*printed)["id"], made.json["user"]["id"]);
    EXPECT_EQ((*printed)["displayName"], "Dara");
    // Neither the first eight characters of the service token nor the word token may appear in
    // what sign-in prints.
    EXPECT_FALSE(right.out.contains(made.json["token"].get<std::string>().substr(0, 8).c_str()));
    EXPECT_EQ(right.out.indexOf("token"), -1);

    const Json session = storedSession(home.path(), service);
    ASSERT_TRUE(session.is_object());
    EXPECT_EQ(session["id"], made.json["user"]["id"]);
    // The stored token is a live session of the service.
    const QString token = toQ(session["token"].get<std::string>());
    EXPECT_EQ(service.get(QStringLiteral("/v1/driver/status"), token).status, 200);
}

TEST(SignInCli, RegisterMakesANewAccountAndRefusesATakenOne) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    QTemporaryDir home;
    const QStringList args = {"sign-in", "email", "sok@example.com", "--register", "--name", "Sok"};
    const CliRun made = cli(home.path(), service, args, "twelve chars\n");
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_EQ(parseJson(made.out).value_or(Json())["displayName"], "Sok");
    QTemporaryDir other;
    // A second install that registers the same email gets the service's email_taken code.
    EXPECT_EQ(cli(other.path(), service, args, "twelve chars\n").err,
              "sign-in failed: email_taken");
    // Exit code 2 marks a refused command line: an email sign-in without an address, or --name
    // with nothing after it.
    EXPECT_EQ(cli(other.path(), service, {"sign-in", "email"}).code, 2);
    EXPECT_EQ(cli(other.path(), service, {"sign-in", "email", "a@b.kh", "--name"}).code, 2);
}

TEST(SignInCli, KeySignsInWithTheInstallsOwnDeviceKey) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    QTemporaryDir home;
    const CliRun run = cli(home.path(), service, {"sign-in", "key", "Dara Phone"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto shown = parseJson(cli(home.path(), service, {"key", "show"}).out);
    ASSERT_TRUE(shown);
    const auto printed = parseJson(run.out);
    ASSERT_TRUE(printed);
    // The id printed by sign-in, the accountId that `key show` reports for the install's device
    // key, and the id in the stored session must all be the same.
    EXPECT_EQ((*printed)["id"], (*shown)["accountId"]);
    EXPECT_EQ((*printed)["method"], "key");
    EXPECT_EQ((*printed)["displayName"], "Dara Phone");
    EXPECT_EQ(storedSession(home.path(), service)["id"], (*shown)["accountId"]);
    // Key sign-in without a display name is refused in the same way.
    EXPECT_EQ(cli(home.path(), service, {"sign-in", "key"}).code, 2);
}
