#pragma once

#include <QString>
#include <cstdint>

// A person the relay reports near the user in the "front" room.
struct ChatNear {
    QString who;
    std::int64_t km = 0;
    QString name;

    bool operator==(const ChatNear&) const = default;
};
