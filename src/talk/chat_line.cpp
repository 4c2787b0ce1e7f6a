/*
 * Rebuilds a TalkLine from a stored message, taking room from placeId and the line's time from
 * stamp.
 */
#include "talk/chat_line.h"

TalkLine chatLine(const ChatMessage& m) {
    TalkLine line;
    line.seq = m.seq;
    line.room = m.placeId;
    line.kind = m.kind;
    line.name = m.name;
    line.who = m.who;
    line.at = m.stamp;
    line.text = m.text;
    line.prev = m.prev;
    line.proof = m.proof;
    return line;
}
