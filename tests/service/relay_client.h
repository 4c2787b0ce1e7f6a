#pragma once

#include "service/service_fixture.h"

#include "model/insertion_map.h"
#include "model/json_text.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <deque>
#include <functional>

// What a member sends in "join".
struct RelayJoin {
    QString room = QStringLiteral("shop_1");
    QString name = QStringLiteral("Guest");
    QString token;
    QString guest;
    double lat = 11.5564;
    double lng = 104.9282;
    double radius = 10;
    QString face = QStringLiteral("anon");

    Json toJson() const;
};

// One member's WebSocket connection to the service's room relay. Every wait
// gives up after a generous guard, so a missing message fails the test instead
// of hanging it.
class RelayClient {
public:
    explicit RelayClient(const ServiceProcess& service,
                         const QString& path = QStringLiteral("/v1/room"));

    bool connected() const;
    void send(const Json& message);
    void sendText(const QString& text);
    // Joins and gives the welcome (null when none came).
    Json join(const RelayJoin& join);
    // The next message; null when none comes or the connection ended.
    Json next();
    // The next message of this type, skipping the others.
    Json nextOf(const char* type);
    // Who the relay lists to this member, kept from the welcome's "members" and
    // the changes since, in the whole lists' shape: {"peers", "people", "names"}.
    Json listing() const;
    // Waits until `holds` is true of the listing, and gives it (null when it
    // never is).
    Json listingWhere(const std::function<bool(const Json&)>& holds);
    // Every message that came, in order, as it came.
    const QStringList& heard() const { return heard_; }
    // True once the relay has ended the connection.
    bool waitClosed();

private:
    bool _wait(const std::function<bool()>& done);

    void _take(const QString& text);

    std::unique_ptr<QWebSocket> socket_;
    std::deque<Json> inbox_;
    QStringList heard_;
    // Member key → how the relay lists that member.
    InsertionMap<Json> listed_;
};

// A member that joins and then never answers again, not even a ping: a raw
// TCP connection that speaks just enough WebSocket to send its join.
class RelaySilentMember {
public:
    RelaySilentMember(const ServiceProcess& service, const RelayJoin& join);

    bool joined() const { return joined_; }
    // True once the relay has dropped the connection.
    bool waitDropped();

private:
    QTcpSocket socket_;
    bool joined_ = false;
};

// A say message.
Json relaySay(const QString& text, const QString& id = QString(),
              const QString& kind = QStringLiteral("text"));
