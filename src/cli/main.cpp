/*
 * Holds the command registry, the stdout and stderr line writers, and the entry point. Commands
 * add themselves from static initializers in their own files. main picks the registered command
 * whose words form the longest prefix of the arguments and passes it the remaining arguments.
 */
#include "cli/cli_command.h"

#include "identity/service_trust.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {
// A function-local static is built on first use, so registrations made from other files' static
// initializers never reach a vector that does not exist yet.
std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> list;
    return list;
}
} // namespace

bool registerCommand(CliCommand command) {
    registry().push_back(std::move(command));
    return true;
}

const std::vector<CliCommand>& commands() {
    return registry();
}

void out(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // stdout is flushed after every line so a reader on a pipe sees each line at once. stderr is
    // unbuffered by default and needs no flush.
    std::fflush(stdout);
}

void err(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString readStdin() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(in.readAll());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Mivo"));
    const QStringList args = app.arguments().mid(1);
    // A problem trusting the service certificates is reported but does not stop the command.
    if (const QString problem = trustServiceCertificates(); !problem.isEmpty())
        err(problem);

    // Longest match wins: with "talk" and "talk check" both registered, "talk check x" runs "talk
    // check" with [x]. Among equal lengths the first one registered stays.
    const CliCommand* best = nullptr;
    for (const CliCommand& c : commands())
        if (args.size() >= c.words.size() && args.mid(0, c.words.size()) == c.words &&
            (!best || c.words.size() > best->words.size()))
            best = &c;
    if (!best) {
        err(QStringLiteral("usage: mivo-cli COMMAND ..."));
        for (const CliCommand& c : commands())
            err(QStringLiteral("  mivo-cli ") + c.usage);
        return 2;
    }
    return best->run(args.mid(best->words.size()));
}
