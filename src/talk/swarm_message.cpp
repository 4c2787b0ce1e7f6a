/*
 * Turns swarm frames to and from JSON text. Encode always writes topic, kind, text and from, and
 * writes the others only when they are non-empty. Decode reads every member as text, so absent
 * ones come back empty and an encoded frame reads back equal. Peers are kept only when they are
 * listed as objects.
 */
#include "talk/swarm_message.h"

#include "model/json_read.h"
#include "model/json_text.h"
#include "talk/talk.h"

namespace {

QString textMember(const Json& object, const char* key) {
    return jread::textForm(jread::member(object, key));
}

} // namespace

QString SwarmMessage::encode() const {
    Json out = Json::object();
    out["topic"] = toStd(topic);
    out["kind"] = toStd(kind);
    out["text"] = toStd(text);
    out["from"] = toStd(from);
    if (!id.isEmpty())
        out["id"] = toStd(id);
    if (!name.isEmpty())
        out["name"] = toStd(name);
    if (!who.isEmpty())
        out["who"] = toStd(who);
    if (!peers.isEmpty()) {
        Json list = Json::array();
        for (const SwarmPeer& peer : peers) {
            Json entry = Json::object();
            entry["id"] = toStd(peer.id);
            entry["addr"] = toStd(peer.addr);
            list.push_back(std::move(entry));
        }
        out["peers"] = std::move(list);
    }
    return dumpJsonText(out);
}

std::optional<SwarmMessage> SwarmMessage::decode(const QString& text) {
    const auto parsed = parseJson(text);
    // Text that is not JSON, or not an object, gives none; any object decodes, even one without a
    // topic or kind.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json& object = *parsed;
    SwarmMessage message;
    message.topic = textMember(object, "topic");
    message.kind = textMember(object, "kind");
    message.text = textMember(object, "text");
    message.from = textMember(object, "from");
    message.id = textMember(object, "id");
    message.name = textMember(object, "name");
    message.who = textMember(object, "who");
    if (const Json* peers = jread::member(object, "peers"); peers && peers->is_array())
        for (const Json& element : *peers)
            if (element.is_object())
                message.peers.append({textMember(element, "id"), textMember(element, "addr")});
    return message;
}

bool SwarmMessage::chat() const {
    return talk::_kindOk(kind);
}

namespace swarm {

QString _words(const QString& text, qsizetype max) {
    // Simplifying before cutting counts only the kept characters, so "  a   b " with max 3 gives
    // "a b". The cut can still end on a space: max 2 gives "a ".
    return text.simplified().left(max);
}

} // namespace swarm
