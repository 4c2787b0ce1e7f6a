#include "room_presence.h"

#include "rides/geo.h"

#include <algorithm>
#include <cmath>

namespace {

QString shownName(const RoomMember& member) {
    return member.showsName() ? member.name : QString();
}

Json peerOf(const RoomMember& member) {
    Json peer = Json::object();
    peer["endpoint"] = toStd(member.endpoint);
    peer["addr"] = toStd(member.addr);
    peer["name"] = toStd(shownName(member));
    return peer;
}

Json personOf(const RoomMember& member, double km) {
    Json person = Json::object();
    person["who"] = toStd(member.who);
    person["km"] = km;
    person["name"] = toStd(shownName(member));
    return person;
}

} // namespace

Json roomPeers(const RoomMember& receiver, const std::vector<const RoomMember*>& members) {
    Json peers = Json::array();
    for (const RoomMember* member : members)
        if (member != &receiver && !member->endpoint.isEmpty() && member->showsName())
            peers.push_back(peerOf(*member));
    return peers;
}

Json roomPeople(const RoomMember& receiver, const std::vector<const RoomMember*>& members) {
    Json people = Json::array();
    for (const RoomMember* member : members) {
        if (member == &receiver || member->hides())
            continue;
        const double km = kmBetween(receiver.lat, receiver.lng, member->lat, member->lng);
        // Whole kilometres, and never under one: exact distances from a few
        // places would pinpoint a member.
        if (km <= receiver.radiusKm)
            people.push_back(personOf(*member, std::max(1.0, std::round(km))));
    }
    return people;
}

Json roomNames(const std::vector<const RoomMember*>& members) {
    Json names = Json::array();
    for (const RoomMember* member : members)
        if (member->showsName())
            names.push_back(toStd(member->name));
    return names;
}
