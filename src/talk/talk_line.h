#pragma once

#include "model/json_text.h"

#include <QString>
#include <cstdint>
#include <optional>

// One line of a room's hash chain: a chat message in its fixed text form. The
// line carries the digest of its own body, and the body holds the digest of the
// line before it, so a room's lines can be checked for changes, gaps and
// reordering by anybody who holds them.
struct TalkLine {
    std::int64_t seq = 1;
    QString room;
    QString kind;
    QString name;
    QString who;
    QString at;
    QString text;
    QString prev;
    QString proof;

    Json toJson() const;
    // Any object whose "seq" is a positive JSON integer reads; the rest is taken
    // as text without checks (checksOut does the checking).
    static std::optional<TalkLine> fromJson(const Json& value);
    // The proof is the digest of this line's body and the kind is a chat kind.
    bool checksOut() const;

    bool operator==(const TalkLine&) const = default;
};
