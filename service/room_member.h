#pragma once

#include "say_window.h"

#include "rides/trip_fix.h"

#include <QString>

class QWebSocket;

// One connection to the room relay, and what its member told the relay.
struct RoomMember {
    QWebSocket* socket = nullptr;
    // The relay's own name for this connection, by which changes refer to it.
    QString key;
    bool joined = false;
    QString room;
    QString name;
    // The sender tag of the member's account or guest id.
    QString who;
    double lat = kDefaultFix.lat;
    double lng = kDefaultFix.lng;
    double radiusKm = 10;
    // "anon", "name" or "hide": how the member is shown in the room "front".
    QString face = QStringLiteral("anon");
    QString endpoint;
    QString addr;
    SayWindow says;
    // Place and address changes, and swarm frames, each fan out to the room.
    SayWindow moves{10};
    SayWindow frames{100};
    // Whether anything (a message or a pong) came since the last ping.
    bool heard = true;

    // The name may be shown to others and written on the member's lines; only
    // then are the member's number and address listed to others.
    bool showsName() const;
    // The member is neither listed nearby nor heard.
    bool hides() const;
};
