#pragma once

#include "model/json_text.h"
#include "talk/talk_line.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The chat line format: bodies and their proofs, sender tags, timestamps, and
// writing and checking a room's chain.

// Where a room's chain ends: how many lines it holds and the last line's proof
// (empty for an empty chain). Enough to write the next line.
struct TalkTip {
    std::int64_t length = 0;
    QString lastProof;
};

// The nine-line text that a line's proof is the digest of.
QString talkBody(const TalkLine& line);
// SHA-256 of the body's UTF-8 bytes, 64 lowercase hexadecimal digits.
QString talkProof(const TalkLine& line);
// A sender's stable 16-digit tag from an account or guest id; empty for "".
QString talkWho(const QString& id);
// A moment in UTC with milliseconds and "Z"; the year is not padded.
QString talkStamp(const QDateTime& time);

// The next line after `lines` (trusted as the room's chain), written at `at`;
// name, who, kind and text are normalised before the proof is taken.
TalkLine talkAppend(const QDateTime& at, const QString& kind, const QString& name,
                    const std::vector<TalkLine>& lines, const QString& room, const QString& text,
                    const QString& who);
// The same, after a chain known only by its tip.
TalkLine talkAppend(const QDateTime& at, const QString& kind, const QString& name,
                    const TalkTip& tip, const QString& room, const QString& text,
                    const QString& who);

// The position (from 0) of the first line that breaks the chain, or none.
std::optional<size_t> talkBreakAt(const std::vector<TalkLine>& lines);
// True when `lines` is a whole, unbroken chain; an empty list is.
bool talkChecks(const std::vector<TalkLine>& lines);

// The module's small helpers live in a namespace: names that begin with an
// underscore are reserved at global scope.
namespace talk {

// "text", "voice", "video" or "price".
bool _kindOk(const QString& kind);
// Line breaks to spaces, trimmed; empty gives `fallback`; else the first `max`
// UTF-16 code units.
QString _clip(const QString& text, qsizetype max, const QString& fallback);
// A member's value as text ("null" when absent, a number as its digits), with
// every carriage return and line feed turned into a space.
QString _field(const Json* value);

} // namespace talk
