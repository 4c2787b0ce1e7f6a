/*
 * Registers two `state` subcommands during static initialization. One decodes a given snapshot
 * file into a throwaway state and prints that state as JSON. The other restores the app's real
 * snapshot and prints the text a fresh encode of it gives. Both return 2 on a usage error and 1
 * when nothing can be read, so scripts can tell these cases apart.
 */
#include "cli/cli_command.h"

#include "model/snapshot_encoder.h"
#include "model/snapshot_read.h"
#include "model/state.h"

#include <cstdio>

#include <QFile>

namespace {

int stateCheck(const QStringList& args) {
    if (args.size() != 1) {
        err(QStringLiteral("usage: mivo-cli state check FILE"));
        return 2;
    }
    QFile file(args.front());
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read ") + args.front());
        return 1;
    }
    // A vault that is never written: the check only reads.
    MivoState state(PrefsVault(QStringLiteral("mivo.state"), QStringLiteral("/dev/null")));
    // The outcome of applying the text is not checked here: whatever state results is printed,
    // with status 0.
    state.applySnapshotText(QString::fromUtf8(file.readAll()));
    out(toQ(dumpJson(state.toJson())));
    return 0;
}

int stateShow(const QStringList& args) {
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: mivo-cli state show"));
        return 2;
    }
    // The app's own restore, and the text its next save would write; the
    // snapshot itself is left as it is.
    MivoState state{PrefsVault(QStringLiteral("mivo.state"))};
    if (!restoreSnapshot(state)) {
        err(QStringLiteral("no snapshot in ") + state.vault.file());
        return 1;
    }
    // The encoded text goes straight to stdout with fwrite instead of through out(), so the
    // encoder's std::string is written without first being turned into a QString.
    const std::string text = SnapshotEncoder().encode(state.view());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

// These run before main, filling the registry. The && only chains the two calls, since
// registerCommand always returns true.
const bool registered = registerCommand({{QStringLiteral("state"), QStringLiteral("check")},
                                         QStringLiteral("state check FILE"),
                                         stateCheck}) &&
                        registerCommand({{QStringLiteral("state"), QStringLiteral("show")},
                                         QStringLiteral("state show"),
                                         stateShow});

} // namespace
