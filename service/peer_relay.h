#pragma once

#include "peer_relay_table.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>

class ClientAddress;
class QWebSocket;
class WebSocketDoors;

// The peer relay on "/v1/peer": an endpoint proves its device key against a
// fresh challenge, is then reachable by it, and its QUIC packets go to the
// endpoints they name; a packet for an endpoint that is not connected is
// dropped. Probes on the UDP port of the same number tell each endpoint the
// public address its peer socket has, for hole punching. The relay never
// holds a key: packets stay end-to-end encrypted.
class PeerRelay : public QObject {
public:
    // Connections are counted per client, as `clients` tells them apart.
    PeerRelay(WebSocketDoors& doors, const ClientAddress& clients,
              std::chrono::milliseconds pingEvery);

    // Takes probes on this UDP address; false when it cannot be bound.
    bool listenProbes(const QHostAddress& host, quint16 port);
    PeerRelayTable::Limits& limits() { return table_.limits; }

    // A connection that has not proven its key by then is ended.
    std::chrono::milliseconds proveWithin{10000};

private:
    void _accept(QWebSocket* socket);
    void _onText(QWebSocket* socket, const QString& text);
    void _onBinary(QWebSocket* socket, const QByteArray& bytes);
    void _onProbes();
    void _leave(QWebSocket* socket);
    void _ping();
    // Ends the connection with a policy close carrying `code`.
    void _cut(QWebSocket* socket, const char* code);

    const ClientAddress& clients_;
    PeerRelayTable table_;
    QUdpSocket probes_;
    QTimer pinger_;
};
