/*
 * Builds the JSON lists and single-member views the relay sends, each filtered for one receiver.
 * Peers need an endpoint and a shown name, people need to be within the receiver's radius and not
 * hiding, and names need only a shown name. memberView applies all three tests to one member, so
 * the relay can compare a member's view before and after a change.
 */
#include "room_presence.h"

#include "rides/geo.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool same(const RoomMember& a, const RoomMember& b) {
    // Identity goes by relay key rather than address, because the relay compares views built from
    // a copy of a member with views of the live one.
    return a.key == b.key;
}

QString shownName(const RoomMember& member) {
    return member.showsName() ? member.name : QString();
}

bool listedAsPeer(const RoomMember& receiver, const RoomMember& member) {
    return !same(member, receiver) && !member.endpoint.isEmpty() && member.showsName();
}

// Whole kilometres, and never under one: exact distances from a few places
// would pinpoint a member. None when the member is not listed near.
std::optional<double> nearKm(const RoomMember& receiver, const RoomMember& member) {
    if (same(member, receiver) || member.hides())
        return std::nullopt;
    const double km = kmBetween(receiver.lat, receiver.lng, member.lat, member.lng);
    // The test is a negated <=, so a NaN distance lists no one either. With radius 10, a member
    // 10.4 km away is left out.
    if (!(km <= receiver.radiusKm))
        return std::nullopt;
    // 0.3 km gives 1, 2.5 gives 3 and 7.4 gives 7.
    return std::max(1.0, std::round(km));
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
        if (listedAsPeer(receiver, *member))
            peers.push_back(peerOf(*member));
    return peers;
}

Json roomPeople(const RoomMember& receiver, const std::vector<const RoomMember*>& members) {
    Json people = Json::array();
    for (const RoomMember* member : members)
        if (const auto km = nearKm(receiver, *member))
            people.push_back(personOf(*member, *km));
    return people;
}

Json roomNames(const std::vector<const RoomMember*>& members) {
    Json names = Json::array();
    for (const RoomMember* member : members)
        if (member->showsName())
            names.push_back(toStd(member->name));
    return names;
}

Json memberView(const RoomMember& receiver, const RoomMember& member) {
    Json view = Json::object();
    view["key"] = toStd(member.key);
    if (member.showsName())
        view["name"] = toStd(member.name);
    if (const auto km = nearKm(receiver, member))
        view["person"] = personOf(member, *km);
    if (listedAsPeer(receiver, member))
        view["peer"] = peerOf(member);
    // A view holding only "key" tells nothing, so it becomes null, which the relay sends as
    // "gone".
    return view.size() > 1 ? view : Json();
}

Json roomMembers(const RoomMember& receiver, const std::vector<const RoomMember*>& members) {
    Json views = Json::array();
    for (const RoomMember* member : members)
        if (Json view = memberView(receiver, *member); !view.is_null())
            views.push_back(std::move(view));
    return views;
}
