/*
 * Reads and writes a chain line as a JSON object and tells whether it is sound. fromJson keeps
 * values as text, so checksOut hashes what was received.
 */
#include "talk/talk_line.h"

#include "model/json_read.h"
#include "talk/talk.h"

Json TalkLine::toJson() const {
    return Json{{"seq", seq},          {"room", toStd(room)}, {"kind", toStd(kind)},
                {"name", toStd(name)}, {"who", toStd(who)},   {"at", toStd(at)},
                {"text", toStd(text)}, {"prev", toStd(prev)}, {"proof", toStd(proof)}};
}

std::optional<TalkLine> TalkLine::fromJson(const Json& value) {
    const auto seq = jread::integer(jread::member(value, "seq"));
    // A zero, negative or non-integer seq rejects the whole object.
    if (!seq || *seq <= 0)
        return std::nullopt;
    const auto field = [&](const char* key) { return talk::_field(jread::member(value, key)); };
    TalkLine line;
    line.seq = *seq;
    line.room = field("room");
    line.kind = field("kind");
    line.name = field("name");
    const Json* who = jread::member(value, "who");
    // Unlike the other fields, an absent "who" reads as empty rather than "null".
    line.who = who ? talk::_field(who) : QString();
    line.at = field("at");
    line.text = field("text");
    line.prev = field("prev");
    line.proof = field("proof");
    return line;
}

bool TalkLine::checksOut() const {
    // Recomputes the digest, so each call costs one SHA-256 over the body.
    return proof == talkProof(*this) && talk::_kindOk(kind);
}
