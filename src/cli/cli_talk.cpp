/*
 * Adds two `talk` subcommands that read a JSON array of talk lines from standard input. `check`
 * reports where the chain first breaks. `append` builds the next line for a chain from
 * command-line options and prints it as JSON. Both go through arrayFromStdin, and input that is
 * not a JSON array is a usage error with status 2.
 */
#include "cli/cli_command.h"

#include "model/iso_time.h"
#include "model/json_text.h"
#include "talk/talk.h"

#include <QHash>

namespace {

// Standard input as a JSON array; blank input is an empty one.
std::optional<Json> arrayFromStdin() {
    // Whitespace-only input counts as blank. A failed parse and a parsed value that is not an
    // array both give nullopt.
    const QString input = readStdin();
    if (input.trimmed().isEmpty())
        return Json::array();
    auto value = parseJson(input);
    if (!value || !value->is_array())
        return std::nullopt;
    return value;
}

int talkCheck(const QStringList& args) {
    if (!args.isEmpty()) {
        err(QStringLiteral("usage: mivo-cli talk check < lines.json"));
        return 2;
    }
    const auto array = arrayFromStdin();
    if (!array) {
        err(QStringLiteral("standard input is not a JSON array"));
        return 2;
    }
    // The lines up to the first element that is no line, which breaks the
    // chain at its own place.
    std::vector<TalkLine> lines;
    for (const Json& element : *array) {
        auto line = TalkLine::fromJson(element);
        if (!line)
            break;
        lines.push_back(std::move(*line));
    }
    // talkBreakAt judges only the lines that parsed, so a break it finds among them is reported
    // first, at that line's own seq.
    if (const auto at = talkBreakAt(lines)) {
        out(QStringLiteral("broken at seq %1").arg(lines[*at].seq));
        return 1;
    }
    // Otherwise an unparsable element stopped the loop, and its 1-based position is printed as the
    // seq. For example, three good lines and a bad fourth element print "broken at seq 4".
    if (lines.size() < array->size()) {
        out(QStringLiteral("broken at seq %1").arg(lines.size() + 1));
        return 1;
    }
    out(QStringLiteral("ok"));
    return 0;
}

int talkAppendCommand(const QStringList& args) {
    const QString usage = QStringLiteral(
        "usage: mivo-cli talk append --room R --kind K --name N --who W --text T --at ISO "
        "< chain.json");
    static const QStringList names = {QStringLiteral("--room"), QStringLiteral("--kind"),
                                      QStringLiteral("--name"), QStringLiteral("--who"),
                                      QStringLiteral("--text"), QStringLiteral("--at")};
    QHash<QString, QString> options;
    // Options come in name/value pairs; an unknown name or a name with nothing after it is a usage
    // error. A repeated name keeps its last value, because insert replaces it. Options that are
    // never given are not rejected here: value() yields an empty string for them.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!names.contains(args[i]) || i + 1 >= args.size()) {
            err(usage);
            return 2;
        }
        options.insert(args[i], args[i + 1]);
    }
    // The date is checked before standard input is read, so a bad --at fails without consuming the
    // chain.
    const auto at = parseIso(options.value(QStringLiteral("--at")));
    if (!at) {
        err(QStringLiteral("--at needs an ISO-8601 date-time"));
        return 2;
    }
    const auto array = arrayFromStdin();
    if (!array) {
        err(QStringLiteral("standard input is not a JSON array"));
        return 2;
    }
    std::vector<TalkLine> lines;
    // Unlike check, append refuses the whole input at the first element that is no talk line,
    // naming its 1-based position.
    for (const Json& element : *array) {
        auto line = TalkLine::fromJson(element);
        if (!line) {
            err(QStringLiteral("element %1 is not a talk line").arg(lines.size() + 1));
            return 2;
        }
        lines.push_back(std::move(*line));
    }
    // talkAppend takes time, kind, name, chain, room, text and who in this order, which differs
    // from the order of the options in the usage text.
    const TalkLine line = talkAppend(
        *at, options.value(QStringLiteral("--kind")), options.value(QStringLiteral("--name")),
        lines, options.value(QStringLiteral("--room")), options.value(QStringLiteral("--text")),
        options.value(QStringLiteral("--who")));
    out(toQ(dumpJson(line.toJson())));
    return 0;
}

const bool registered =
    registerCommand({{QStringLiteral("talk"), QStringLiteral("check")},
                     QStringLiteral("talk check < lines.json"),
                     talkCheck}) &&
    registerCommand({{QStringLiteral("talk"), QStringLiteral("append")},
                     QStringLiteral("talk append --room R --kind K --name N --who W --text T "
                                    "--at ISO < chain.json"),
                     talkAppendCommand});

} // namespace
