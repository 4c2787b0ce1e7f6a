/*
 * Signs the install in by email and password or by key, and saves the resulting session in the
 * install's snapshot. Later commands restore that session from there. The password is read from
 * standard input, never from the arguments. On success one JSON line names the user.
 */
#include "cli/cli_command.h"

#include "model/state.h"

#include <QCoroTask>

namespace {

const QString kEmailUsage =
    QStringLiteral("usage: mivo-cli sign-in email EMAIL [--register] [--name NAME] < PASSWORD");
const QString kKeyUsage = QStringLiteral("usage: mivo-cli sign-in key NAME");

// The password as typed into a pipe: one line, its line end not part of it.
QString passwordFromStdin() {
    // For example, "pw\r\n" becomes "pw". Only one trailing line end is removed. A line break
    // inside the text stays.
    QString text = readStdin();
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Runs one sign-in flow on the install's store and keeps the session in its
// snapshot. Prints who signed in, never the token.
int signInWith(const QString& handle, const QString& method, const std::optional<QString>& name,
               const std::optional<QString>& password, bool registering) {
    MivoState state;
    state.applySnapshotText(state.vault.read());
    // Blocks on the sign-in. Its outcome is read from state.session and state.signInError, not
    // from a return value.
    QCoro::waitFor(state.signIn(handle, method, std::nullopt, name, password, registering));
    if (!state.session) {
        err(QStringLiteral("sign-in failed: ") +
            state.signInError.value_or(QStringLiteral("failed")));
        return 1;
    }
    // Waiting for the writes ensures the session is on disk before the process exits.
    state.save();
    state.waitForWrites();
    const Session& s = *state.session;
    out(toQ(dumpJson(Json{{"id", toStd(s.id)},
                          {"method", toStd(s.method)},
                          {"displayName", toStd(s.displayName)},
                          {"handle", toStd(s.handle)}})));
    return 0;
}

int signInEmail(const QStringList& given) {
    QStringList args = given;
    // --register is a flag with no value, so it is removed first.
    const bool registering = args.removeAll(QStringLiteral("--register")) > 0;
    std::optional<QString> name;
    // --name takes the next word as its value. Both words are removed so that only the email
    // remains.
    if (const qsizetype at = args.indexOf(QStringLiteral("--name")); at >= 0) {
        if (at + 1 >= args.size()) {
            err(kEmailUsage);
            return 2;
        }
        name = args[at + 1];
        args.remove(at, 2);
    }
    // Exactly one word must remain, and it must not look like an option.
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err(kEmailUsage);
        return 2;
    }
    return signInWith(args[0], QStringLiteral("email"), name, passwordFromStdin(), registering);
}

int signInKey(const QStringList& args) {
    if (args.size() != 1) {
        err(kKeyUsage);
        return 2;
    }
    // A key sign-in has no handle or password. The one word is passed as the name.
    return signInWith(QString(), QStringLiteral("key"), args[0], std::nullopt, false);
}

const bool registered =
    registerCommand(
        {{QStringLiteral("sign-in"), QStringLiteral("email")}, kEmailUsage.mid(16), signInEmail}) &&
    registerCommand(
        {{QStringLiteral("sign-in"), QStringLiteral("key")}, kKeyUsage.mid(16), signInKey});

} // namespace
