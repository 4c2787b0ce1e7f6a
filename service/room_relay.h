#pragma once

#include "room_log.h"
#include "room_member.h"

#include "model/json_text.h"

#include <QHttpServer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

class Accounts;
class SessionTokens;
class WebSocketDoors;

// The room relay on "/v1/room": members join one room per connection, say
// lines that the relay writes into the room's chain and hands to everyone,
// pass swarm frames to each other, and learn who else is there and how far.
// Every kind of message is limited per connection.
class RoomRelay : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxMessageBytes = 16 * 1024;
    static constexpr qsizetype kMaxRoom = 256;
    static constexpr qsizetype kMaxAddr = 4000;
    static constexpr qsizetype kMaxSayId = 64;

    // Every `pingEvery`, each connection is pinged; one that sent nothing since
    // the ping before, not even a pong, is dropped.
    RoomRelay(WebSocketDoors& doors, SessionTokens& tokens, Accounts& accounts, RoomLog& log,
              std::chrono::milliseconds pingEvery);

private:
    void _accept(QWebSocket* socket);
    void _onText(QWebSocket* socket, const QString& text);
    void _handle(RoomMember& member, const Json& message);
    void _join(RoomMember& member, const Json& message);
    void _say(RoomMember& member, const Json& message);
    void _swarm(RoomMember& member, const Json& message);
    void _addr(RoomMember& member, const Json& message);
    void _place(RoomMember& member, const Json& message);
    void _leave(QWebSocket* socket);
    // Presence goes out as changes: a member's listing to each receiver that
    // sees it differently than before ("member"), or no longer sees it ("gone").
    // `was` (none: it just joined) became `now` (none: it left), for the others.
    void _tellOthers(const RoomMember* was, const RoomMember* now);
    // A member that moved or changed its radius or face sees itself and the
    // others differently.
    void _tellMoved(const RoomMember& was, const RoomMember& now);
    void _tell(const RoomMember& to, const QString& key, const Json& was, const Json& now);
    void _ping();
    // Answers {"type": "error", "error": code} and ends the connection.
    void _refuse(RoomMember& member, const char* code);

    RoomMember* _member(QWebSocket* socket);
    std::vector<const RoomMember*> _room(const QString& room) const;
    static void _send(QWebSocket* socket, const Json& message);

    SessionTokens& tokens_;
    Accounts& accounts_;
    RoomLog& log_;
    QTimer pinger_;
    std::vector<std::unique_ptr<RoomMember>> members_;
    quint64 lastKey_ = 0;
};
