#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

class QWebSocket;

// Everything the peer relay knows, in one place: the connections, which one
// speaks for which endpoint key, how many each client address holds, and each
// connection's packet budget. Several service instances would share this.
class PeerRelayTable {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int perAddress = 16;
        double packetsPerSecond = 1000;
        double bytesPerSecond = 1024 * 1024;
    };

    struct Client {
        QWebSocket* socket = nullptr;
        QHostAddress address;
        QString challenge;
        // The proven Ed25519 key; empty until the client proved it.
        QByteArray key;
        QByteArray probeToken;
        QString seen;
        // Whether anything (a message or a pong) came since the last ping.
        bool heard = true;
        double packetsLeft = 0;
        double bytesLeft = 0;
        Clock::time_point filledAt;
    };

    Limits limits;

    // The new client, or nullptr when its address already holds its share.
    Client* add(QWebSocket* socket, const QHostAddress& address);
    void remove(QWebSocket* socket);
    Client* find(QWebSocket* socket);
    // Binds the proven key to the client; gives the connection that spoke for
    // the key before, which the relay then ends, or nullptr.
    QWebSocket* prove(Client& client, const QByteArray& key);
    Client* byKey(const QByteArray& key);
    Client* byToken(const QByteArray& token);
    // Takes one packet of `bytes` from the client's budget; false when the
    // client sends faster than its limits allow.
    bool spend(Client& client, qsizetype bytes, Clock::time_point now);
    const std::vector<std::unique_ptr<Client>>& clients() const { return clients_; }

private:
    std::vector<std::unique_ptr<Client>> clients_;
    QHash<QByteArray, Client*> byKey_;
    QHash<QByteArray, Client*> byToken_;
};
