/*
 * The face setting matters only in the room "front"; in every other room the name is always shown.
 */
#include "room_member.h"

namespace {
const QLatin1String kFront("front");
}

bool RoomMember::showsName() const {
    return room != kFront || face == QLatin1String("name");
}

bool RoomMember::hides() const {
    return room == kFront && face == QLatin1String("hide");
}
