#include "talk/room_roster.h"
#include "fuzz_input.h"
#include "model/json_read.h"

#include <QStringList>

// Room relay messages, one JSON text a line, read into the room's roster as the
// room does: a welcome or presence whole, a member or gone as one change. A
// change read twice leaves the lists as read once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RoomRoster roster;
    for (const QString& line : fuzz::text(data, size).split(QLatin1Char('\n'))) {
        const std::optional<Json> message = parseJson(line);
        if (!message || !message->is_object())
            continue;
        const QString type = jread::textForm(jread::member(*message, "type"));
        if (type == QLatin1String("welcome") || type == QLatin1String("presence")) {
            roster.takeWhole(*message);
        } else if ((type == QLatin1String("member") || type == QLatin1String("gone")) &&
                   roster.takeChange(*message)) {
            const QList<ChatNear> near = roster.near();
            const QStringList names = roster.names();
            roster.takeChange(*message);
            fuzz::require(roster.near() == near && roster.names() == names);
        }
    }
    return 0;
}
