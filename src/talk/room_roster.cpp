/*
 * Keeps a room's roster from relay messages. Keyed members are held in the relay's order, and the
 * near list and the names are derived from them after each change. A message without members sets
 * the lists directly instead. A member may carry a name, a person, or both, and _derive walks the
 * members in order so that both lists follow it.
 */
#include "talk/room_roster.h"

#include "model/json_read.h"

#include <cmath>

namespace {

QString textMember(const Json& object, const char* key) {
    return jread::textForm(jread::member(object, key));
}

} // namespace

void RoomRoster::takeWhole(const Json& message) {
    // A keyed listing replaces every member; elements that are not objects or have no key are
    // dropped.
    if (const Json* members = jread::member(message, "members"); members && members->is_array()) {
        members_.clear();
        for (const Json& element : *members)
            if (element.is_object())
                if (const QString key = textMember(element, "key"); !key.isEmpty())
                    _takeMember(key, element);
        _derive();
        return;
    }
    // Older form: members are cleared so a later change starts from nothing. Near is replaced only
    // when "people" is a list, while names always are.
    members_.clear();
    if (const Json* people = jread::member(message, "people"); people && people->is_array()) {
        near_.clear();
        for (const Json& element : *people)
            if (const auto person = _person(element))
                near_.append(*person);
    }
    names_.clear();
    if (const Json* names = jread::member(message, "names"); names && names->is_array())
        for (const Json& element : *names)
            names_.append(jread::textForm(&element));
}

bool RoomRoster::takeChange(const Json& message) {
    const QString key = textMember(message, "key");
    if (key.isEmpty())
        return false;
    // Any type other than "gone" is taken as a listing, so a change for an unknown key adds that
    // member.
    if (textMember(message, "type") == QLatin1String("gone"))
        members_.erase(key);
    else
        _takeMember(key, message);
    _derive();
    return true;
}

std::optional<ChatNear> RoomRoster::_person(const Json& element) {
    const auto km = jread::number(element, "km");
    // An entry without a numeric km is no person. The km is rounded to a whole number, and
    // std::round takes halves away from zero, so 2.5 gives 3.
    if (!element.is_object() || !km)
        return std::nullopt;
    return ChatNear{textMember(element, "who"), jread::wholePart(std::round(*km)),
                    textMember(element, "name")};
}

void RoomRoster::_takeMember(const QString& key, const Json& element) {
    const Json* person = jread::member(element, "person");
    // A listing with no "person" object keeps only its name; a key already held has its entry
    // replaced.
    members_.set(key, {textMember(element, "name"), person ? _person(*person) : std::nullopt});
}

void RoomRoster::_derive() {
    near_.clear();
    names_.clear();
    for (const auto& [key, listed] : members_) {
        if (!listed.name.isEmpty())
            names_.append(listed.name);
        if (listed.person)
            near_.append(*listed.person);
    }
}
