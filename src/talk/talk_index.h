#pragma once

#include "model/records.h"
#include "talk/talk.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Where each room's chain ends in the store's message list, so that accepting
// or writing a line never rereads every message. The index follows the list by
// itself: each look takes the messages appended since the last one, and starts
// over when the list no longer holds, at the same place, the last message it
// took (the list was cleared, shortened or rewritten). A list replaced
// wholesale by one that happens to agree at that place is the one change it
// cannot see: whoever does that calls reset().
class TalkIndex {
public:
    struct Room {
        TalkTip tip;
        QSet<std::int64_t> seqs;
    };

    // The room's chain as `messages` holds it now.
    const Room& room(const std::vector<ChatMessage>& messages, const QString& name);
    void reset();

private:
    void follow(const std::vector<ChatMessage>& messages);

    QHash<QString, Room> rooms_;
    size_t taken_ = 0;
    std::optional<ChatMessage> lastTaken_;
};
