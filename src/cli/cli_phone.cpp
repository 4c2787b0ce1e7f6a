/*
 * Converts raw audio between 16-bit little-endian PCM and µ-law as a filter: all of standard input
 * is read, converted in memory with the phone library's converter and written to standard output.
 * Any argument is a usage error. A short write exits 1.
 */
#include "cli/cli_command.h"

#include "phone/ulaw.h"

#include <QFile>
#include <cstdio>

namespace {

// Raw bytes in and out: these commands carry audio, not text.
QByteArray readAllStdin() {
    QFile in;
    // If stdin cannot be opened, the input counts as empty and the converter runs on no bytes.
    if (!in.open(stdin, QIODevice::ReadOnly))
        return QByteArray();
    return in.readAll();
}

bool writeStdout(const QByteArray& bytes) {
    QFile out;
    // Succeeds only if every byte is written.
    return out.open(stdout, QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

int ulawCommand(const QStringList& args, QByteArray (*convert)(const QByteArray&),
                const char* usage) {
    if (!args.isEmpty()) {
        err(QString::fromLatin1(usage));
        return 2;
    }
    return writeStdout(convert(readAllStdin())) ? 0 : 1;
}

const bool registered =
    registerCommand({{QStringLiteral("ulaw"), QStringLiteral("encode")},
                     QStringLiteral("ulaw encode  (16-bit LE PCM on stdin, µ-law on stdout)"),
                     [](const QStringList& args) {
                         return ulawCommand(args, pcm16ToUlaw, "usage: mivo-cli ulaw encode");
                     }}) &&
    registerCommand({{QStringLiteral("ulaw"), QStringLiteral("decode")},
                     QStringLiteral("ulaw decode  (µ-law on stdin, 16-bit LE PCM on stdout)"),
                     [](const QStringList& args) {
                         return ulawCommand(args, ulawToPcm16, "usage: mivo-cli ulaw decode");
                     }});

} // namespace
