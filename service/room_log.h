#pragma once

#include "service_db.h"

#include "talk/talk.h"

#include <vector>

// Each room's chain of talk lines, kept in the service's database. A room and
// a position in it hold one line only, so a chain cannot fork.
class RoomLog {
public:
    explicit RoomLog(ServiceDb& db);

    // The room's whole chain, first line first.
    std::vector<TalkLine> lines(const QString& room);
    // Where the room's chain ends.
    TalkTip tip(const QString& room);
    // Stores the next line of its room; throws SqliteError when its position is
    // already taken.
    void store(const TalkLine& line);

private:
    ServiceDb& db_;
};
