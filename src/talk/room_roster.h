#pragma once

#include "model/insertion_map.h"
#include "model/json_text.h"
#include "talk/chat_near.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Who the room relay lists in a room: the people near the user and the names
// shown. A relay sends the whole room in its welcome and then each member's
// changes; an older relay sends the whole lists every time.
class RoomRoster {
public:
    // A "welcome" or "presence": its keyed "members" when it has them, else its
    // "people" (kept as they were when not a list) and "names".
    void takeWhole(const Json& message);
    // A "member" (one member's listing, new or changed) or a "gone" (a member
    // no longer listed). False when the message names no member.
    bool takeChange(const Json& message);

    const QList<ChatNear>& near() const { return near_; }
    const QStringList& names() const { return names_; }

private:
    struct Listed {
        QString name;
        std::optional<ChatNear> person;
    };

    static std::optional<ChatNear> _person(const Json& element);
    void _takeMember(const QString& key, const Json& element);
    void _derive();

    // Keyed by the relay's member key, in the order the relay listed them.
    InsertionMap<Listed> members_;
    QList<ChatNear> near_;
    QStringList names_;
};
