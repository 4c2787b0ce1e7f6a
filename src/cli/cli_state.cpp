#include "cli/cli_command.h"

#include "model/state.h"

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
    state.applySnapshotText(QString::fromUtf8(file.readAll()));
    out(toQ(dumpJson(state.toJson())));
    return 0;
}

int stateShow(const QStringList& args) {
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: mivo-cli state show"));
        return 2;
    }
    const PrefsVault vault(QStringLiteral("mivo.state"));
    const auto text = vault.read();
    if (!text) {
        err(QStringLiteral("no snapshot in ") + vault.file());
        return 1;
    }
    const auto value = parseJson(*text);
    out(value ? toQ(dumpJson(*value)) : *text);
    return 0;
}

const bool registered = registerCommand({{QStringLiteral("state"), QStringLiteral("check")},
                                         QStringLiteral("state check FILE"),
                                         stateCheck}) &&
                        registerCommand({{QStringLiteral("state"), QStringLiteral("show")},
                                         QStringLiteral("state show"),
                                         stateShow});

} // namespace
