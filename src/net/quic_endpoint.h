#pragma once

#include "net/address_watch.h"
#include "net/node_addr.h"
#include "net/quic_connection.h"
#include "net/tls_identity.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The QUIC peer endpoint: one UDP socket (IPv6 and IPv4 where present) whose
// identity is an Ed25519 key. Packets are routed to connections by connection
// id; every timer runs from the Qt event loop: socket readiness, one expiry
// timer for all connections, and one queued flush after application writes.
class QuicEndpoint : public QObject {
    Q_OBJECT

public:
    // A peer's node address by its public key, for dials that lack one.
    using Lookup = std::function<std::optional<NodeAddr>(const QByteArray& publicKey)>;
    using AcceptHandler = std::function<void(std::shared_ptr<QuicConnection>)>;

    // Whether GnuTLS and ngtcp2 are usable; the error text when not.
    static std::optional<std::string> initRuntime();

    // Binds with the 32-byte secret as the key, or a fresh key for any other
    // length. Throws QuicError when the socket or the identity cannot be made.
    static std::unique_ptr<QuicEndpoint> bind(const QByteArray& secret,
                                              std::vector<QByteArray> alpns, Lookup lookup);
    ~QuicEndpoint() override;

    const QByteArray& publicKey() const { return identity_->publicKey(); }
    quint16 port() const { return socket_.localPort(); }
    // The key and every usable interface address with the bound port.
    NodeAddr nodeAddr() const;
    // Reports every later change of nodeAddr() until the watch is destroyed.
    std::unique_ptr<AddressWatch> watchAddress(std::function<void(const NodeAddr&)> onChange);
    // Hands each connection that completed its handshake to the handler.
    void setAcceptHandler(AcceptHandler handler) { acceptHandler_ = std::move(handler); }

    // An open connection to the peer, trying its direct addresses in order.
    // Throws QuicError with the last failure.
    QCoro::Task<std::shared_ptr<QuicConnection>> dial(NodeAddr addr, QByteArray alpn);
    // Closes every connection (code 0) and the socket; the endpoint stays dead.
    void close();
    bool isClosed() const { return closed_; }

    // The interface addresses put in the node address (tests substitute them).
    std::function<std::vector<QHostAddress>()> interfaces;
    int addressPollMs = 5000;
    uint64_t idleTimeoutMs = 30000;
    uint64_t keepAliveMs = 5000;
    uint64_t handshakeTimeoutMs = 5000;
    // Connections being set up by strangers at once, and connections in all.
    size_t maxHandshakes = 64;
    size_t maxConnections = 512;

    // --- transport side, called by connections ------------------------------------
    void _route(const QByteArray& cid, QuicConnection* connection);
    void _unroute(const QByteArray& cid);
    void _sendPacket(const sockaddr* to, socklen_t toSize, const uint8_t* data, size_t size);
    void _scheduleFlush();

private:
    QuicEndpoint(TlsIdentity identity, std::vector<QByteArray> alpns, Lookup lookup);
    void _onReadable();
    void _onPacket(const sockaddr* from, socklen_t fromSize, const uint8_t* data, size_t size);
    void _flushAll();
    void _onTimer();
    // Removes gone connections and re-arms the expiry timer.
    void _settle();
    void _announceOpened();
    QuicSetup _setup(const sockaddr* remote, socklen_t remoteSize) const;

    // Shared with the connections, whose TLS sessions use its credentials.
    std::shared_ptr<const TlsIdentity> identity_;
    std::vector<QByteArray> alpns_;
    Lookup lookup_;
    AcceptHandler acceptHandler_;
    QUdpSocket socket_;
    QTimer expiry_;
    std::vector<std::shared_ptr<QuicConnection>> connections_;
    QHash<QByteArray, QuicConnection*> routes_;
    bool flushQueued_ = false;
    bool closed_ = false;
};

// Every up, non-loopback interface address fit for peers (no link-local
// IPv6); 127.0.0.1 when there is none.
std::vector<QHostAddress> usableInterfaceAddresses();
