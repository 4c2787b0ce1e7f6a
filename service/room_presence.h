#pragma once

#include "room_member.h"

#include "model/json_text.h"

#include <vector>

// What the relay tells one member about the members of its room (the member
// itself among them).

// The others' {"endpoint", "addr", "name"}, for those that gave an address and
// show their name.
Json roomPeers(const RoomMember& receiver, const std::vector<const RoomMember*>& members);
// The others within the receiver's radius who do not hide: {"who", "km", "name"},
// km in whole kilometres, at least 1.
Json roomPeople(const RoomMember& receiver, const std::vector<const RoomMember*>& members);
// The names of the members who show their name.
Json roomNames(const std::vector<const RoomMember*>& members);

// How the receiver sees one member (itself included): {"key"} with "name" when
// the member shows it, "person" ({"who", "km", "name"} as in roomPeople) when
// it is near, and "peer" ({"endpoint", "addr", "name"} as in roomPeers) when
// it is listed as one. Null when the receiver sees none of these.
Json memberView(const RoomMember& receiver, const RoomMember& member);
// The views of every member the receiver sees, in the order of `members`.
Json roomMembers(const RoomMember& receiver, const std::vector<const RoomMember*>& members);
