#pragma once

#include "net/address_watch.h"
#include "net/node_addr.h"
#include "net/path_punch.h"
#include "net/quic_connection.h"
#include "net/relay_paths.h"
#include "net/tls_identity.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The QUIC peer endpoint: one UDP socket (IPv6 and IPv4 where present) whose
// identity is an Ed25519 key. Packets are routed to connections by connection
// id; every timer runs from the Qt event loop: socket readiness, one expiry
// timer for all connections, and one queued flush after application writes.
// With a home relay, packets to peers that UDP cannot reach go through relays,
// and hole punching moves such connections to direct paths.
class QuicEndpoint : public QObject {
    Q_OBJECT

public:
    // A peer's node address by its public key, for dials that lack one.
    using Lookup = std::function<std::optional<NodeAddr>(const QByteArray& publicKey)>;
    using AcceptHandler = std::function<void(std::shared_ptr<QuicConnection>)>;
    using PathHandler = std::function<void(const std::shared_ptr<QuicConnection>&)>;

    // Whether GnuTLS and ngtcp2 are usable; the error text when not.
    static std::optional<std::string> initRuntime();

    // Binds with the 32-byte secret as the key, or a fresh key for any other
    // length. Throws QuicError when the socket or the identity cannot be made.
    static std::unique_ptr<QuicEndpoint> bind(const QByteArray& secret,
                                              std::vector<QByteArray> alpns, Lookup lookup);
    ~QuicEndpoint() override;

    const QByteArray& publicKey() const { return identity_->publicKey(); }
    quint16 port() const { return socket_.localPort(); }
    // The key, the home relay and the direct addresses: the public address the
    // relay saw, then every usable interface address with the bound port.
    NodeAddr nodeAddr() const;
    // Keeps a link to this relay (dialled again while it is down), names it in
    // nodeAddr() and lets dials and answers go through relays. Without one the
    // endpoint uses direct paths only.
    void setRelay(const QUrl& url);
    RelayPaths* relays() const { return relays_.get(); }
    // Reports every later change of nodeAddr() until the watch is destroyed.
    std::unique_ptr<AddressWatch> watchAddress(std::function<void(const NodeAddr&)> onChange);
    // Hands each connection that completed its handshake to the handler.
    void setAcceptHandler(AcceptHandler handler) { acceptHandler_ = std::move(handler); }
    // Told when a connection opens and whenever it moves to another path.
    void setPathHandler(PathHandler handler) { pathHandler_ = std::move(handler); }

    // An open connection to the peer. Its direct addresses are tried one after
    // another, `directStagger` apart (at once when the ones before failed), and
    // its relay after `relayDelay`; the first handshake to complete wins.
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
    // Once `retryAfter` handshakes by strangers are unfinished, or
    // `maxHandshakesPerAddress` from one source address, a new dialer must
    // first prove its address with a Retry token. One source address holds
    // at most `maxConnectionsPerAddress` incoming connections.
    size_t retryAfter = 16;
    size_t maxHandshakesPerAddress = 8;
    size_t maxConnectionsPerAddress = 128;
    // An incoming connection that carries no stream and no call (datagram)
    // within this time is closed.
    uint64_t firstUseMs = 5000;
    // Stateless resets sent per second, at most.
    int resetsPerSecond = 32;
    // The head start of direct addresses over the relay in a dial.
    std::chrono::milliseconds relayDelay{250};
    std::chrono::milliseconds directStagger{100};
    // The first wait before dialling a lost relay link again, doubled after
    // each failed try up to the cap (tests shorten them).
    std::chrono::milliseconds relayRetryFirst{1000};
    std::chrono::milliseconds relayRetryMax{30000};
    PunchTimings punch;

    // --- transport side, called by connections ------------------------------------
    void _route(const QByteArray& cid, QuicConnection* connection);
    void _unroute(const QByteArray& cid);
    void _sendPacket(const sockaddr* to, socklen_t toSize, const uint8_t* data, size_t size);
    void _scheduleFlush();
    // The stateless reset token of one of this endpoint's connection ids.
    void _resetToken(const ngtcp2_cid& cid, uint8_t* token) const;
    // Own candidate addresses for hole punching; bytes sent outside QUIC.
    std::vector<SocketAddr> _candidates() const;
    void _sendUdp(const SocketAddr& to, const QByteArray& bytes);
    // Takes one datagram that came by another road than the socket (a relay),
    // and sends what it calls for.
    void _receive(const SocketAddr& from, const QByteArray& packet);

    // Whether the link to the home relay is up.
    bool relayReady() const;

signals:
    // The node address may have changed (the relay reported another address).
    void addressChanged();
    // The home relay link came up or went down, or reported an address.
    void relayChanged();

private:
    QuicEndpoint(TlsIdentity identity, std::vector<QByteArray> alpns, Lookup lookup);
    void _onReadable();
    void _onPacket(const sockaddr* from, socklen_t fromSize, const uint8_t* data, size_t size);
    // A first packet from a dialer: admitted, asked to retry with a token, or dropped.
    void _onInitial(const sockaddr* from, socklen_t fromSize, const uint8_t* data, size_t size,
                    const ngtcp2_pkt_hd& hd);
    // A short packet for no connection here: a peer's stateless reset of one
    // of ours, or a packet of a connection this endpoint forgot.
    void _onStray(const sockaddr* from, socklen_t fromSize, const uint8_t* data, size_t size,
                  const ngtcp2_version_cid& vc);
    void _sendRetry(const sockaddr* to, socklen_t toSize, size_t received, const ngtcp2_pkt_hd& hd);
    void _refuseToken(const sockaddr* to, socklen_t toSize, size_t received,
                      const ngtcp2_pkt_hd& hd);
    void _sendReset(const sockaddr* to, socklen_t toSize, size_t received,
                    const ngtcp2_version_cid& vc);
    // False when the bytes are no probe.
    bool _onProbe(const SocketAddr& from, const QByteArray& bytes);
    void _onRelayChange();
    std::shared_ptr<QuicConnection> _startDial(const SocketAddr& remote, const QByteArray& key,
                                               const QByteArray& alpn);
    void _flushAll();
    void _onTimer();
    // Removes gone connections and re-arms the expiry timer.
    void _settle();
    void _announceOpened();
    QuicSetup _setup(const sockaddr* remote, socklen_t remoteSize) const;
    std::optional<SocketAddr> lastSeen_;

    // Shared with the connections, whose TLS sessions use its credentials.
    std::shared_ptr<const TlsIdentity> identity_;
    std::vector<QByteArray> alpns_;
    Lookup lookup_;
    AcceptHandler acceptHandler_;
    PathHandler pathHandler_;
    std::unique_ptr<RelayPaths> relays_;
    QByteArray seed_;
    // Seals Retry tokens; lives as long as the endpoint.
    QByteArray retrySecret_;
    // Derives stateless reset tokens; follows from the identity.
    QByteArray resetSecret_;
    ngtcp2_tstamp resetWindow_ = 0;
    int resetsInWindow_ = 0;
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
