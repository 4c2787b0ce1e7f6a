#pragma once

#include "net/node_addr.h"
#include "net/path_punch.h"
#include "net/quic_handles.h"
#include "net/quic_stream.h"
#include "net/wake_list.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ngtcp2/ngtcp2_crypto.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

class QuicEndpoint;
class TlsIdentity;

// What a new connection needs besides its endpoint. The local address is the
// path's local name (path_names::localFor of the remote).
struct QuicSetup {
    std::shared_ptr<const TlsIdentity> identity;
    sockaddr_storage local{};
    socklen_t localSize = 0;
    sockaddr_storage remote{};
    socklen_t remoteSize = 0;
    uint64_t idleTimeoutMs = 30000;
    uint64_t keepAliveMs = 5000;
    uint64_t handshakeTimeoutMs = 5000;
    // How long an accepted connection may stay open before the peer opens a
    // stream or sends a datagram.
    uint64_t firstUseMs = 5000;
};

// One QUIC connection with mutual Ed25519 authentication. A dialer accepts the
// peer only when its certificate carries the key it dialed; an acceptor takes
// the remote id from the certificate the dialer must present.
class QuicConnection : public std::enable_shared_from_this<QuicConnection> {
public:
    enum class State { handshake, open, closing, draining, gone };

    static std::shared_ptr<QuicConnection> dial(QuicEndpoint* endpoint, const QuicSetup& setup,
                                                const QByteArray& remoteKey,
                                                const QByteArray& alpn);
    // Nullptr when the first packet cannot start a connection. `retriedFrom`:
    // the dialer's first connection id, when its Initial carried a valid Retry token.
    static std::shared_ptr<QuicConnection> accept(QuicEndpoint* endpoint, const QuicSetup& setup,
                                                  const ngtcp2_pkt_hd& initial,
                                                  const std::vector<QByteArray>& alpns,
                                                  const ngtcp2_cid* retriedFrom = nullptr);
    ~QuicConnection();
    QuicConnection(const QuicConnection&) = delete;
    QuicConnection& operator=(const QuicConnection&) = delete;

    // The peer's 32-byte public key: proven once the connection is open.
    const QByteArray& remoteId() const { return remoteKey_; }
    const QByteArray& alpn() const { return alpn_; }
    State state() const { return state_; }
    // False once a close was asked for, even while its last bytes still wait.
    bool isOpen() const { return state_ == State::open && !closeAsked_; }
    // Why the connection failed or ended; empty while it is fine.
    const std::string& failure() const { return failure_; }
    bool isDialer() const { return dialer_; }
    // The remote end of the path in use; a stand-in when it runs through a relay.
    SocketAddr remote() const;
    bool relayed() const;
    // The path through a relay this connection can fall back on, if any.
    const std::optional<SocketAddr>& relayPath() const { return relayPath_; }
    void setRelayPath(std::optional<SocketAddr> path) { relayPath_ = std::move(path); }
    PathPunch& punch() { return *punch_; }
    // Called whenever the state changes (the dial race waits on it).
    std::function<void()> stateHook;

    // Completes when the handshake is complete; throws QuicError otherwise.
    QCoro::Task<> waitOpen();
    // Throws QuicError when no stream can be opened.
    std::shared_ptr<QuicStream> openStream();
    // Waits for the peer's next stream; throws QuicError when the connection ends.
    QCoro::Task<std::shared_ptr<QuicStream>> acceptStream();
    // Queues one unreliable datagram; throws QuicError when it cannot go.
    void sendDatagram(const QByteArray& bytes);
    // Waits for the next datagram; throws QuicError when the connection ends.
    QCoro::Task<QByteArray> readDatagram();
    // Closes with an application error code and reason; the peer's readers end.
    // Bytes already written leave ahead of the close: when the pacer holds
    // some back, the close follows them, at most a probe time-out later. Own
    // readers and waiters end at once.
    void close(uint64_t code, const QByteArray& reason);
    // Pings the peer whenever nothing was sent or heard for `pingMs`, and
    // closes ("peer went quiet") once nothing at all was heard for `quietMs`:
    // a peer that vanished without a close frame is noticed in seconds rather
    // than at the idle time-out.
    void keepAlive(uint64_t pingMs, uint64_t quietMs);
    // Milliseconds since a packet last arrived.
    uint64_t unheardMs() const;

    // Datagrams received but not yet read that the connection keeps.
    static constexpr size_t kMaxDatagramsKept = 64;

    // --- transport side, called by the endpoint and the ngtcp2 callbacks ------------
    // Feeds one received packet; the endpoint flushes afterwards.
    void _read(const sockaddr* from, socklen_t fromSize, const uint8_t* data, size_t size);
    // Writes every packet that may go now.
    void _flush();
    // The time of the next timer event, in the transport's nanoseconds.
    ngtcp2_tstamp _deadline() const;
    void _expire();
    // Ends every stream and waiter; the connection is then gone.
    void _teardown(const std::string& why);
    // Sends the close that close() asked for now, without waiting for held bytes.
    void _closeNow();
    void _wantFlush();
    void _consumed(int64_t streamId, uint64_t size);
    bool _needsFlush() const { return dirty_; }
    bool _announce() { return std::exchange(announce_, false); }
    QuicEndpoint* _endpoint() const { return endpoint_; }
    const std::vector<QByteArray>& _cids() const { return cids_; }
    // Whether the peer gave this stateless reset token for one of its ids.
    bool _resetBy(const uint8_t* token) const;
    // True once after the path in use changed (and once when first open).
    bool _pathMoved();
    // Starts moving to the path towards `to` (the dialer only): at once, or
    // once QUIC has validated it. False when it cannot start.
    bool _migrate(const SocketAddr& to, bool immediate);
    // The own stream for path messages; null when it cannot be opened.
    std::shared_ptr<QuicStream> _openControl();
    // How long nothing came in on the path in use; bytes awaiting acknowledgment.
    std::chrono::nanoseconds _silence() const;
    uint64_t _inFlight() const;

    // ngtcp2 and GnuTLS callbacks reach the connection through these.
    ngtcp2_conn* _conn() const { return conn_.get(); }
    int _onHandshakeCompleted();
    int _onVerifyPeer();
    int _onStreamData(int64_t id, const uint8_t* data, size_t size, bool fin);
    int _onStreamOpen(int64_t id);
    void _onStreamClose(int64_t id, bool reset);
    void _onStreamAcked(int64_t id, uint64_t offset, uint64_t size);
    void _onStreamUnblocked(int64_t id);
    void _onStopSending(int64_t id);
    void _onDatagram(const uint8_t* data, size_t size);
    int _onNewCid(ngtcp2_cid* cid, uint8_t* token, size_t size);
    void _onRetiredCid(const ngtcp2_cid* cid);
    void _onPathValidation(const ngtcp2_path* path, bool ok);
    // The peer no longer knows this connection.
    void _onStatelessReset();

private:
    QuicConnection(QuicEndpoint* endpoint, const QuicSetup& setup);
    void _initTls(bool dialer, const std::vector<QByteArray>& alpns);
    void _fail(int liberr);
    void _enterClosing(const ngtcp2_connection_close_error& error);
    void _enterDraining();
    void _endUsers(const std::string& why);
    // True while some stream has bytes not yet handed to the transport.
    bool _holdsUnsent() const;
    void _send(const ngtcp2_path& path, const uint8_t* data, size_t size);
    ngtcp2_path _path();
    void _setState(State state);

    QuicEndpoint* endpoint_;
    QuicSetup setup_;
    ngtcp2_crypto_conn_ref ref_{};
    TlsSession tls_;
    QuicConn conn_;
    State state_ = State::handshake;
    bool dialer_ = false;
    QByteArray expectedKey_;
    QByteArray candidateKey_;
    QByteArray remoteKey_;
    QByteArray alpn_;
    std::string failure_;
    std::vector<QByteArray> cids_;
    // Ids the peer retired that still route here, oldest first.
    std::deque<QByteArray> retiredCids_;
    std::map<int64_t, std::shared_ptr<QuicStream>> streams_;
    std::deque<std::shared_ptr<QuicStream>> incoming_;
    std::deque<QByteArray> datagramsIn_;
    std::deque<QByteArray> datagramsOut_;
    QByteArray closePacket_;
    ngtcp2_tstamp closeDeadline_ = 0;
    // Packets heard while closing, and the bytes the close may still answer with.
    uint64_t closeHeard_ = 0;
    uint64_t closeCredit_ = 0;
    // An accepted connection must see a stream or a datagram from its peer by
    // then (0: no limit).
    ngtcp2_tstamp firstUseDue_ = 0;
    bool peerUsed_ = false;
    // A close asked for that waits while stream bytes are held back, and when
    // it goes regardless.
    struct CloseAsked {
        uint64_t code = 0;
        QByteArray reason;
        ngtcp2_tstamp due = 0;
    };
    std::optional<CloseAsked> closeAsked_;
    // When a packet last arrived, and how long the peer may stay silent (0: no limit).
    ngtcp2_tstamp lastHeard_ = 0;
    ngtcp2_duration quietLimit_ = 0;
    bool dirty_ = false;
    bool announce_ = false;
    WakeList stateWaiters_;
    WakeList streamWaiters_;
    WakeList datagramWaiters_;
    std::optional<SocketAddr> relayPath_;
    std::optional<SocketAddr> reportedPath_;
    // When a packet last arrived on the path in use.
    ngtcp2_tstamp pathHeard_ = 0;
    std::unique_ptr<PathPunch> punch_;
};

// Nanoseconds on the monotonic clock, the transport's time.
ngtcp2_tstamp quicNow();
