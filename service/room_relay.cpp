/*
 * Runs the /v1/room WebSocket relay. Each accepted socket gets a RoomMember with a fresh numeric
 * key. Its text messages are parsed as JSON objects and dispatched by "type", and only "join" is
 * handled before a join succeeds. Said lines are chained onto the room's log and sent to every
 * connected member of the room. Presence changes go out as per-receiver differences of memberView,
 * taken from a copy of the member made before the change, and a timer aborts sockets that stayed
 * silent for a whole ping period.
 */
#include "room_relay.h"

#include "accounts.h"
#include "json_reply.h"
#include "room_presence.h"
#include "session_tokens.h"
#include "websocket_doors.h"

#include "model/iso_time.h"
#include "model/json_read.h"
#include "talk/talk.h"

#include <QRegularExpression>
#include <QWebSocket>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

Json errorMessage(const char* code) {
    Json message = Json::object();
    message["type"] = "error";
    message["error"] = code;
    return message;
}

// The whole room once: "peers", "people" and "names" as whole lists, and
// "members", the same keyed by member, to which later changes refer.
Json welcomeMessage(const std::vector<TalkLine>& lines, const RoomMember& receiver,
                    const std::vector<const RoomMember*>& members) {
    Json log = Json::array();
    for (const TalkLine& line : lines)
        log.push_back(line.toJson());
    Json message = Json::object();
    message["type"] = "welcome";
    message["log"] = std::move(log);
    message["peers"] = roomPeers(receiver, members);
    message["people"] = roomPeople(receiver, members);
    message["names"] = roomNames(members);
    message["members"] = roomMembers(receiver, members);
    return message;
}

Json entryMessage(const QString& id, const TalkLine& line) {
    Json message = Json::object();
    message["type"] = "entry";
    message["id"] = toStd(id);
    message["entry"] = line.toJson();
    return message;
}

Json swarmMessage(const Json& frame) {
    Json message = Json::object();
    message["type"] = "swarm";
    message["frame"] = frame;
    return message;
}

// One member's listing as the receiver now sees it, or "gone" with its key
// when the receiver no longer sees it.
Json changeMessage(const QString& key, const Json& view) {
    // The view's fields sit flat beside "type", e.g. {"type": "member", "key": "7", "name":
    // "Ann"}.
    Json message = Json::object();
    if (view.is_null()) {
        message["type"] = "gone";
        message["key"] = toStd(key);
        return message;
    }
    message["type"] = "member";
    for (const auto& [name, value] : view.items())
        message[name] = value;
    return message;
}

// A member that is a JSON string, else empty.
QString stringOf(const Json& message, const char* key) {
    const Json* value = jread::member(message, key);
    return value && value->is_string() ? toQ(value->get_ref<const std::string&>()) : QString();
}

bool guestIdOk(const QString& id) {
    // \z, not $: a $ would let a trailing line feed through.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,40}\\z"));
    return pattern.match(id).hasMatch();
}

// A room name goes verbatim into each line's body, which is line-based.
bool roomOk(const QString& room) {
    // The length is counted in UTF-16 code units, not bytes.
    return !room.isEmpty() && room.size() <= RoomRelay::kMaxRoom &&
           !room.contains(QLatin1Char('\n')) && !room.contains(QLatin1Char('\r'));
}

// Position, radius and face, each kept as it was when the message lacks it or
// holds no sound value.
void readPlace(const Json& message, RoomMember& member) {
    const auto lat = jread::number(message, "lat");
    const auto lng = jread::number(message, "lng");
    // Both coordinates must be present and in range, or both are kept; a NaN fails the <= tests.
    if (lat && lng && std::abs(*lat) <= 90 && std::abs(*lng) <= 180) {
        member.lat = *lat;
        member.lng = *lng;
    }
    if (const auto radius = jread::number(message, "radius"); radius && !std::isnan(*radius))
        member.radiusKm = std::clamp(*radius, 1.0, 101.0);
    const QString face = stringOf(message, "face");
    // Any other face, a missing one included, leaves the face unchanged.
    if (face == QLatin1String("anon") || face == QLatin1String("name") ||
        face == QLatin1String("hide"))
        member.face = face;
}

} // namespace

RoomRelay::RoomRelay(WebSocketDoors& doors, SessionTokens& tokens, Accounts& accounts, RoomLog& log,
                     std::chrono::milliseconds pingEvery)
    : tokens_(tokens)
    , accounts_(accounts)
    , log_(log) {
    doors.open("/v1/room", [this](QWebSocket* socket) { _accept(socket); });
    connect(&pinger_, &QTimer::timeout, this, &RoomRelay::_ping);
    pinger_.start(pingEvery);
}

void RoomRelay::_accept(QWebSocket* socket) {
    // Parented to the relay, so any socket still open is deleted with it.
    socket->setParent(this);
    // Beyond this the socket closes by itself; below it, too large a message
    // is answered.
    socket->setMaxAllowedIncomingMessageSize(4 * kMaxMessageBytes);
    auto member = std::make_unique<RoomMember>();
    member->socket = socket;
    // Keys start at 1 and are not reused while the relay lives.
    member->key = QString::number(++lastKey_);
    members_.push_back(std::move(member));
    // Queued, so that no member goes away while a message is being handled.
    connect(
        socket, &QWebSocket::disconnected, this, [this, socket] { _leave(socket); },
        Qt::QueuedConnection);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { _onText(socket, text); });
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (RoomMember* found = _member(socket))
            found->heard = true;
    });
}

void RoomRelay::_onText(QWebSocket* socket, const QString& text) {
    RoomMember* member = _member(socket);
    // A socket already removed or no longer connected, for example one just refused, has its
    // messages ignored.
    if (!member || socket->state() != QAbstractSocket::ConnectedState)
        return;
    member->heard = true;
    // The limit is in UTF-8 bytes: 6000 characters of three bytes each make 18000, which is over
    // 16384.
    if (text.toUtf8().size() > kMaxMessageBytes) {
        _send(socket, errorMessage("too_large"));
        return;
    }
    const auto message = parseJson(text);
    // Text that is not JSON, or not a JSON object, is dropped without any answer.
    if (!message || !message->is_object())
        return;
    // A handler's exception, such as the SqliteError that store throws when a line's position is
    // already taken, becomes a "failed" answer instead of leaving the slot.
    try {
        _handle(*member, *message);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mivo-service: /v1/room failed: %s\n", error.what());
        _send(socket, errorMessage("failed"));
    }
}

void RoomRelay::_handle(RoomMember& member, const Json& message) {
    const QString type = stringOf(message, "type");
    // Join is dispatched even for a joined member, and _join ignores it; this keeps one room per
    // connection.
    if (type == QLatin1String("join"))
        _join(member, message);
    else if (!member.joined)
        return;
    else if (type == QLatin1String("say"))
        _say(member, message);
    else if (type == QLatin1String("swarm"))
        _swarm(member, message);
    else if (type == QLatin1String("addr"))
        _addr(member, message);
    else if (type == QLatin1String("place"))
        _place(member, message);
}

void RoomRelay::_join(RoomMember& member, const Json& message) {
    if (member.joined)
        return;
    const QString room = stringOf(message, "room");
    if (!roomOk(room))
        return _refuse(member, "room_invalid");
    QString id;
    // A signed-in member goes by the account's name, which no one else can take.
    QString name = stringOf(message, "name");
    // Any "token" member, whatever its type, takes the account path, and "guest" is then ignored.
    if (jread::member(message, "token")) {
        const auto account = tokens_.accountOf(stringOf(message, "token"));
        const auto known = account ? accounts_.byId(*account) : std::nullopt;
        if (!known)
            return _refuse(member, "unauthorized");
        id = known->id;
        name = known->displayName;
    } else {
        const QString guest = stringOf(message, "guest");
        if (!guestIdOk(guest))
            return _refuse(member, "unauthorized");
        // The prefix keeps guest ids apart from account ids when the sender tag is derived.
        id = QStringLiteral("guest:") + guest;
    }
    // The log is read before any member state changes, so a failing read leaves the member
    // unjoined and free to try again.
    const std::vector<TalkLine> lines = log_.lines(room);
    member.joined = true;
    member.room = room;
    member.name = talk::_clip(name, 24, QStringLiteral("Guest"));
    member.who = talkWho(id);
    readPlace(message, member);
    // The member is already joined here, so _room includes it and the welcome lists it too.
    _send(member.socket, welcomeMessage(lines, member, _room(room)));
    // With no earlier view, the others are told only if they now see something of the member.
    _tellOthers(nullptr, &member);
}

void RoomRelay::_say(RoomMember& member, const Json& message) {
    // The window is charged before the hide check, so a hidden member's ignored lines still count.
    if (!member.says.allows(SayWindow::Clock::now())) {
        _send(member.socket, errorMessage("rate_limited"));
        return;
    }
    if (member.hides())
        return;
    // The new line is chained onto the current tip. An unshown name is written as empty text.
    const TalkLine line = talkAppend(
        utcNow(), stringOf(message, "kind"), member.showsName() ? member.name : QString(),
        log_.tip(member.room), member.room, stringOf(message, "text"), member.who);
    // A line that comes back with empty text is neither stored nor sent.
    if (line.text.isEmpty())
        return;
    log_.store(line);
    const QString id = stringOf(message, "id").left(kMaxSayId);
    const QString text = dumpJsonText(entryMessage(id, line));
    // The text is serialized once and sent to everyone in the room, the sender included.
    for (const RoomMember* to : _room(member.room))
        to->socket->sendTextMessage(text);
}

void RoomRelay::_swarm(RoomMember& member, const Json& message) {
    if (!member.frames.allows(SayWindow::Clock::now())) {
        _send(member.socket, errorMessage("rate_limited"));
        return;
    }
    const Json* frame = jread::member(message, "frame");
    // The frame must be a string and is passed on as it is, without parsing.
    if (!frame || !frame->is_string())
        return;
    const QString out = dumpJsonText(swarmMessage(*frame));
    for (const RoomMember* to : _room(member.room))
        if (to != &member)
            to->socket->sendTextMessage(out);
}

void RoomRelay::_addr(RoomMember& member, const Json& message) {
    const auto endpoint = jread::endpoint(message, "endpoint");
    const QString addr = stringOf(message, "addr");
    // Invalid input returns before the rate check, so it does not count against moves.
    if (!endpoint || addr.isEmpty() || addr.size() > kMaxAddr)
        return;
    if (!member.moves.allows(SayWindow::Clock::now())) {
        _send(member.socket, errorMessage("rate_limited"));
        return;
    }
    // The copy taken before the change lets each receiver's old view be compared with its new one.
    const RoomMember was = member;
    member.endpoint = *endpoint;
    member.addr = addr;
    _tellOthers(&was, &member);
}

void RoomRelay::_place(RoomMember& member, const Json& message) {
    if (!member.moves.allows(SayWindow::Clock::now())) {
        _send(member.socket, errorMessage("rate_limited"));
        return;
    }
    const RoomMember was = member;
    readPlace(message, member);
    _tellOthers(&was, &member);
    // The mover's own place, radius or face changes how it sees itself and the others, so it gets
    // its own changes too.
    _tellMoved(was, member);
}

void RoomRelay::_leave(QWebSocket* socket) {
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [socket](const auto& member) { return member->socket == socket; });
    if (it == members_.end())
        return;
    // Ownership is taken out before the erase, so the member lives while the others are told, and
    // _room no longer includes it.
    const std::unique_ptr<RoomMember> gone = std::move(*it);
    members_.erase(it);
    // deleteLater, because this runs from a queued signal of the socket itself.
    socket->deleteLater();
    if (gone->joined)
        _tellOthers(gone.get(), nullptr);
}

void RoomRelay::_tellOthers(const RoomMember* was, const RoomMember* now) {
    // At least one of was and now is set, and the room comes from whichever is present.
    const RoomMember& member = now ? *now : *was;
    for (const RoomMember* to : _room(member.room))
        if (to->key != member.key)
            _tell(*to, member.key, was ? memberView(*to, *was) : Json(),
                  now ? memberView(*to, *now) : Json());
}

void RoomRelay::_tellMoved(const RoomMember& was, const RoomMember& now) {
    // The member's view of itself changes only with its name. In "front", switching face from
    // "name" to "anon" turns it null, which gives "gone" for its own key.
    _tell(now, now.key, memberView(was, was), memberView(now, now));
    for (const RoomMember* other : _room(now.room))
        if (other->key != now.key)
            _tell(now, other->key, memberView(was, *other), memberView(now, *other));
}

void RoomRelay::_tell(const RoomMember& to, const QString& key, const Json& was, const Json& now) {
    // Equal views, both null included, send nothing.
    if (was != now)
        _send(to.socket, changeMessage(key, now));
}

void RoomRelay::_ping() {
    std::vector<QWebSocket*> dead;
    for (const auto& member : members_) {
        // Silent sockets are gathered and aborted only after the loop, so members_ is not walked
        // while sockets are torn down.
        if (!member->heard) {
            dead.push_back(member->socket);
            continue;
        }
        // A member stays heard only if a message or pong arrives before the next tick, so a silent
        // one is dropped within one to two periods.
        member->heard = false;
        member->socket->ping();
    }
    for (QWebSocket* socket : dead)
        socket->abort();
}

void RoomRelay::_refuse(RoomMember& member, const char* code) {
    _send(member.socket, errorMessage(code));
    // The error is sent before the close, and the same code becomes the close reason.
    member.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QString::fromLatin1(code));
}

RoomMember* RoomRelay::_member(QWebSocket* socket) {
    for (const auto& member : members_)
        if (member->socket == socket)
            return member.get();
    return nullptr;
}

std::vector<const RoomMember*> RoomRelay::_room(const QString& room) const {
    std::vector<const RoomMember*> out;
    // Members that have not joined, belong to another room, or whose socket is no longer connected
    // but not yet removed are left out.
    for (const auto& member : members_)
        if (member->joined && member->room == room &&
            member->socket->state() == QAbstractSocket::ConnectedState)
            out.push_back(member.get());
    return out;
}

void RoomRelay::_send(QWebSocket* socket, const Json& message) {
    socket->sendTextMessage(dumpJsonText(message));
}
