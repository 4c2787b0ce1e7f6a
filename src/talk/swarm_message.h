#pragma once

#include <QList>
#include <QString>
#include <optional>

// A member of the room as the swarm trades it: an endpoint id and its address
// text.
struct SwarmPeer {
    QString id;
    QString addr;

    bool operator==(const SwarmPeer&) const = default;
};

// One swarm frame: a chat message, a hello, or a list of peers.
struct SwarmMessage {
    QString topic;
    QString kind;
    QString text;
    QString from;
    QString id;
    QString name;
    QString who;
    QList<SwarmPeer> peers;

    // One JSON object, members in a fixed order; empty id, name, who and peers
    // are left out. No line feed.
    QString encode() const;
    // None unless the text is a JSON object.
    static std::optional<SwarmMessage> decode(const QString& text);
    // "text", "voice", "video" or "price".
    bool chat() const;
};

namespace swarm {

// Runs of white space to one space, trimmed, then the first `max` UTF-16 code
// units.
QString _words(const QString& text, qsizetype max);

} // namespace swarm
