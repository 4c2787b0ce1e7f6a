/*
 * Runs one UDP socket shared by every QUIC connection of this node and dispatches each incoming
 * datagram by its destination connection id through routes_; packets that match no connection get
 * a Retry, a stateless reset, a refusal or nothing. Datagrams from the socket and from the relay
 * links both enter at _onPacket, and connections write through _sendPacket, which sends relay-path
 * addresses over the relays and all others over the socket. After each burst of input, each flush
 * and each timer, _settle drops gone connections with their routes, re-arms the one timer for the
 * earliest deadline and queues the accept and path handlers. dial races direct addresses against a
 * relay path and keeps the first connection to open.
 */
#include "net/quic_endpoint.h"

#include "identity/device_key.h"
#include "net/path_names.h"
#include "net/quic_error.h"
#include "net/socket_address.h"

#include <QNetworkInterface>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

namespace {

// The destination id length assumed when parsing short-header packets, the length of Retry source
// ids, and the only id length a stateless reset is sent for.
constexpr size_t kCidLength = 18;
// Caps how many datagrams one readyRead pass reads before flushing and returning to the event
// loop.
constexpr int kReadsPerWake = 256;
// Size of the Retry secret and of the stateless reset secret.
constexpr size_t kSecretSize = 32;
// Retry tokens older than this fail verification in _onInitial.
constexpr ngtcp2_duration kRetryTokenLife = 10 * NGTCP2_SECONDS;
// A reply to an unproven address: never more than three times what came.
constexpr size_t kAmplification = 3;
// A stateless reset is one byte, at least five unpredictable ones and the
// token; one that is not smaller than its trigger could loop between peers.
constexpr size_t kMinReset = 1 + 5 + NGTCP2_STATELESS_RESET_TOKENLEN;
// Upper bound on the size of a stateless reset written here; also sizes the stack buffer in
// _sendReset.
constexpr size_t kMaxReset = 41;

// A view of the same bytes, valid only while `bytes` lives and is unchanged.
const uint8_t* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}

QByteArray randomBytes(size_t size) {
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    gnutls_rnd(GNUTLS_RND_RANDOM, bytes.data(), size);
    return bytes;
}

// A key of its own for the reset tokens, so that they reveal nothing of the seed.
QByteArray resetSecretOf(const QByteArray& seed) {
    // The secret is HMAC-SHA256 of this label keyed by the seed, so the same seed gives the same
    // reset tokens across binds; sizeof - 1 leaves out the terminating NUL.
    static const char kLabel[] = "mivo quic stateless reset";
    QByteArray secret(kSecretSize, Qt::Uninitialized);
    // When the HMAC fails, a random secret is used instead, and tokens then differ on every bind.
    if (gnutls_hmac_fast(GNUTLS_MAC_SHA256, seed.constData(), size_t(seed.size()), kLabel,
                         sizeof kLabel - 1, secret.data()) != 0)
        return randomBytes(kSecretSize);
    return secret;
}

// The winner of a dial waits on every attempt at once.
struct DialRace {
    std::vector<std::shared_ptr<QuicConnection>> tries;
    // Set by the relay timer; once set it stays set.
    bool relayDue = false;
    // Set by each stagger tick; dial consumes it with exchange so one tick starts at most one
    // direct address.
    bool directDue = false;
    WakeList wake;
};

} // namespace

// Keeps addresses of interfaces that are up, running and not loopback, drops link-local, loopback
// and scoped addresses, and falls back to localhost so the result is never empty.
std::vector<QHostAddress> usableInterfaceAddresses() {
    std::vector<QHostAddress> found;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLinkLocal() || ip.isLoopback() || !ip.scopeId().isEmpty())
                continue;
            found.push_back(ip);
        }
    }
    // Sorting by text puts equal addresses next to each other, which std::unique needs to remove
    // duplicates.
    std::sort(found.begin(), found.end(), [](const QHostAddress& a, const QHostAddress& b) {
        return a.toString() < b.toString();
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.empty())
        found.push_back(QHostAddress(QHostAddress::LocalHost));
    return found;
}

// Returns a message naming the missing library, or nullopt when the runtime is usable.
std::optional<std::string> QuicEndpoint::initRuntime() {
    // gnutls_check_version returns null when the linked GnuTLS is older than the asked version.
    if (!gnutls_check_version("3.7.0"))
        return std::string("GnuTLS 3.7 or later is missing");
    if (!ngtcp2_version(0))
        return std::string("ngtcp2 is missing");
    return std::nullopt;
}

// interfaces is a replaceable function; by default it lists this host's usable addresses.
QuicEndpoint::QuicEndpoint(TlsIdentity identity, std::vector<QByteArray> alpns, Lookup lookup)
    : interfaces(usableInterfaceAddresses)
    , identity_(std::make_shared<const TlsIdentity>(std::move(identity)))
    , alpns_(std::move(alpns))
    , lookup_(std::move(lookup)) {
    // One single-shot precise timer serves every connection; _settle re-arms it for the earliest
    // deadline.
    expiry_.setSingleShot(true);
    expiry_.setTimerType(Qt::PreciseTimer);
    connect(&expiry_, &QTimer::timeout, this, &QuicEndpoint::_onTimer);
    connect(&socket_, &QUdpSocket::readyRead, this, &QuicEndpoint::_onReadable);
}

std::unique_ptr<QuicEndpoint> QuicEndpoint::bind(const QByteArray& secret,
                                                 std::vector<QByteArray> alpns, Lookup lookup) {
    // Only a 32-byte secret is used as the identity seed; any other size gets a freshly generated
    // key, so the public key then changes on each bind.
    const QByteArray seed = secret.size() == 32 ? secret : DeviceKey::generate().seed;
    std::unique_ptr<QuicEndpoint> endpoint(
        new QuicEndpoint(TlsIdentity::fromSeed(seed), std::move(alpns), std::move(lookup)));
    endpoint->seed_ = seed;
    // The Retry secret is random per endpoint, so tokens issued by an earlier endpoint fail
    // verification here.
    endpoint->retrySecret_ = randomBytes(kSecretSize);
    endpoint->resetSecret_ = resetSecretOf(seed);
    // Any: one dual-stack socket, or IPv4 alone where the host has no IPv6.
    if (!endpoint->socket_.bind(QHostAddress::Any, 0))
        throw QuicError("udp bind: " + endpoint->socket_.errorString().toStdString());
    // A 1 MiB receive buffer lets bursts wait until the next readyRead pass.
    endpoint->socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                      QVariant(1 << 20));
    return endpoint;
}

QuicEndpoint::~QuicEndpoint() {
    close();
}

NodeAddr QuicEndpoint::nodeAddr() const {
    NodeAddr addr;
    addr.publicKey = publicKey();
    if (relays_)
        addr.relayUrl = relays_->home().toString();
    addr.direct = _candidates();
    return addr;
}

// The address the relay reports seeing comes first, then each interface address with the bound
// port, skipping IPv6 on an IPv4-only socket and any address already listed.
std::vector<SocketAddr> QuicEndpoint::_candidates() const {
    std::vector<SocketAddr> out;
    if (relays_)
        if (const auto seen = relays_->seen())
            out.push_back(*seen);
    const bool v4Only = socket_.localAddress().protocol() == QAbstractSocket::IPv4Protocol;
    for (const QHostAddress& host : interfaces()) {
        const SocketAddr addr{host, port()};
        if (!(v4Only && host.protocol() == QAbstractSocket::IPv6Protocol) &&
            std::find(out.begin(), out.end(), addr) == out.end())
            out.push_back(addr);
    }
    return out;
}

void QuicEndpoint::setRelay(const QUrl& url) {
    // A relay is set at most once, and not after close or for an empty URL.
    if (relays_ || closed_ || url.isEmpty())
        return;
    const auto key = DeviceKey::fromSeed(seed_);
    // Without a key from the seed no relay is set up and the call does nothing.
    if (!key)
        return;
    relays_ = std::make_unique<RelayPaths>(*key);
    relays_->retryFirst = relayRetryFirst;
    relays_->retryMax = relayRetryMax;
    // Packets arriving over a relay take the same path as socket datagrams, through _receive.
    relays_->onPacket = [this](const SocketAddr& from, const QByteArray& packet) {
        _receive(from, packet);
    };
    relays_->sendUdp = [this](const SocketAddr& to, const QByteArray& bytes) {
        _sendUdp(to, bytes);
    };
    relays_->onChange = [this] { _onRelayChange(); };
    relays_->setHome(url);
}

bool QuicEndpoint::relayReady() const {
    return relays_ && relays_->ready();
}

// Only a change in the address the relay sees tells every connection's path punch and emits
// addressChanged; relayChanged is emitted on every call.
void QuicEndpoint::_onRelayChange() {
    const auto seen = relays_ ? relays_->seen() : std::nullopt;
    if (seen != lastSeen_) {
        lastSeen_ = seen;
        for (const auto& c : connections_)
            c->punch().ownCandidatesChanged();
        emit addressChanged();
    }
    emit relayChanged();
}

std::unique_ptr<AddressWatch>
QuicEndpoint::watchAddress(std::function<void(const NodeAddr&)> onChange) {
    return std::make_unique<AddressWatch>(*this, std::move(onChange), addressPollMs);
}

QuicSetup QuicEndpoint::_setup(const sockaddr* remote, socklen_t remoteSize) const {
    QuicSetup setup;
    setup.identity = identity_;
    path_names::localFor(remote, setup.local, setup.localSize);
    std::memcpy(&setup.remote, remote, remoteSize);
    setup.remoteSize = remoteSize;
    setup.idleTimeoutMs = idleTimeoutMs;
    setup.keepAliveMs = keepAliveMs;
    setup.handshakeTimeoutMs = handshakeTimeoutMs;
    setup.firstUseMs = firstUseMs;
    return setup;
}

// Returns null when the address cannot become a sockaddr; QuicConnection::dial may throw
// QuicError, which begin in dial catches.
std::shared_ptr<QuicConnection>
QuicEndpoint::_startDial(const SocketAddr& remote, const QByteArray& key, const QByteArray& alpn) {
    sockaddr_storage storage;
    socklen_t size = 0;
    if (!toSockaddr(remote, storage, size))
        return nullptr;
    auto connection = QuicConnection::dial(
        this, _setup(reinterpret_cast<const sockaddr*>(&storage), size), key, alpn);
    // The endpoint keeps the connection, so packets and timers reach it while the dial waits.
    connections_.push_back(connection);
    connection->_wantFlush();
    return connection;
}

// With neither direct addresses nor a relay URL, lookup_ may fill the address in, but only when it
// answers for the same key. Direct addresses start one at a time and the relay path joins after
// relayDelay or once all direct tries ended; the first try to open wins and every other try is
// closed. Throws QuicError with the last failure seen when none opens or the endpoint closes.
QCoro::Task<std::shared_ptr<QuicConnection>> QuicEndpoint::dial(NodeAddr addr, QByteArray alpn) {
    // The endpoint may be destroyed while the coroutine is suspended; the QPointer notices that on
    // the next pass.
    QPointer<QuicEndpoint> self(this);
    if (addr.direct.empty() && addr.relayUrl.isEmpty() && lookup_)
        if (const auto found = lookup_(addr.publicKey); found && found->publicKey == addr.publicKey)
            addr = *found;
    if (addr.publicKey.size() != 32)
        throw QuicError("bad peer key");
    const std::optional<SocketAddr> viaRelay =
        relays_ ? relays_->remoteFor(QUrl(addr.relayUrl), addr.publicKey) : std::nullopt;
    auto race = std::make_shared<DialRace>();
    const std::weak_ptr<DialRace> weakRace = race;
    std::string last = "peer has no address";
    // A QuicError from one try is kept as the last failure so the race goes on with the other
    // addresses.
    const auto begin = [&](const SocketAddr& remote) {
        try {
            if (auto c = _startDial(remote, addr.publicKey, alpn)) {
                // Every state change of a try wakes the loop to check the race again.
                c->stateHook = [weakRace] {
                    if (const auto r = weakRace.lock())
                        r->wake.wakeAll();
                };
                race->tries.push_back(std::move(c));
            }
        } catch (const QuicError& e) {
            last = e.what();
        }
    };
    // Sets the flag named by the member pointer on the race, if it still exists, and wakes the
    // loop.
    const auto timer = [&weakRace](QTimer& t, bool DialRace::*due,
                                   std::chrono::milliseconds after) {
        QObject::connect(&t, &QTimer::timeout, [weakRace, due] {
            if (const auto r = weakRace.lock()) {
                r.get()->*due = true;
                r->wake.wakeAll();
            }
        });
        t.start(after);
    };
    // Both timers live in the coroutine frame and stop when dial returns; directTimer is not
    // single-shot, so it ticks every directStagger.
    QTimer relayTimer, directTimer;
    relayTimer.setSingleShot(true);
    if (viaRelay)
        timer(relayTimer, &DialRace::relayDue, relayDelay);
    if (addr.direct.size() > 1)
        timer(directTimer, &DialRace::directDue, directStagger);
    size_t nextDirect = 0;
    bool relayStarted = false;
    std::shared_ptr<QuicConnection> winner;
    for (;;) {
        if (!self || self->closed_) {
            last = "endpoint closed";
            break;
        }
        const auto open = std::find_if(race->tries.begin(), race->tries.end(),
                                       [](const auto& c) { return c->isOpen(); });
        if (open != race->tries.end()) {
            winner = *open;
            break;
        }
        // True when no try is still in its handshake, which includes having no tries at all.
        const bool settled =
            std::none_of(race->tries.begin(), race->tries.end(), [](const auto& c) {
                return c->state() == QuicConnection::State::handshake;
            });
        for (const auto& c : race->tries)
            if (!c->failure().empty())
                last = c->failure();
        // With three direct addresses, the first starts at once; the second starts when the first
        // has left its handshake or the stagger ticks, and the third likewise.
        if (nextDirect < addr.direct.size() &&
            (nextDirect == 0 || settled || std::exchange(race->directDue, false))) {
            begin(addr.direct[nextDirect++]);
            continue;
        }
        // The relay path starts when its delay has passed, or earlier once every direct address
        // was tried and all tries ended.
        if (viaRelay && !relayStarted &&
            (race->relayDue || (settled && nextDirect == addr.direct.size()))) {
            relayStarted = true;
            begin(*viaRelay);
            continue;
        }
        // Nothing is still running and nothing is left to start, so the dial fails.
        if (settled && nextDirect == addr.direct.size())
            break;
        co_await race->wake.wait();
    }
    // Hooks are cleared so later state changes no longer reach the race.
    for (const auto& c : race->tries) {
        c->stateHook = {};
        if (c != winner)
            c->close(0, QByteArrayLiteral("another path won"));
    }
    if (!winner)
        throw QuicError(last);
    // The winner keeps the relay path to fall back on, even when it won over a direct address.
    if (viaRelay)
        winner->setRelayPath(viaRelay);
    co_return winner;
}

// Repeated calls do nothing; connections_ is swapped out first, so the walk below runs on a list
// that teardown cannot change.
void QuicEndpoint::close() {
    if (closed_)
        return;
    // Each peer hears the close before the socket goes.
    const auto connections = std::exchange(connections_, {});
    for (const auto& c : connections) {
        c->close(0, QByteArrayLiteral("endpoint closed"));
        // The socket goes now: no waiting for bytes the pacer holds.
        c->_closeNow();
        c->_teardown("endpoint closed");
    }
    closed_ = true;
    routes_.clear();
    expiry_.stop();
    socket_.close();
    // The relay links may be mid-signal, so their callbacks are cut off from this endpoint and
    // they are deleted from the event loop rather than here.
    if (relays_) {
        // Its links may be inside one of their own signals.
        relays_->onPacket = {};
        relays_->sendUdp = {};
        relays_->onChange = {};
        relays_.release()->deleteLater();
    }
}

// Routes hold raw pointers; _settle removes a gone connection's routes before the connection is
// dropped.
void QuicEndpoint::_route(const QByteArray& cid, QuicConnection* connection) {
    routes_.insert(cid, connection);
}

void QuicEndpoint::_unroute(const QByteArray& cid) {
    routes_.remove(cid);
}

// The address length is not needed because the sockaddr converts back to a SocketAddr.
void QuicEndpoint::_sendPacket(const sockaddr* to, socklen_t, const uint8_t* data, size_t size) {
    if (closed_)
        return;
    // Relay-path addresses go over the relays and are dropped when no relay is set.
    if (path_names::isStandIn(to)) {
        if (relays_)
            relays_->send(to, data, size);
        return;
    }
    const SocketAddr remote = fromSockaddr(to);
    // A full socket buffer drops the packet; QUIC recovers it like any loss.
    socket_.writeDatagram(reinterpret_cast<const char*>(data), qint64(size), remote.host,
                          remote.port);
}

// Relay-path addresses never go out over the socket.
void QuicEndpoint::_sendUdp(const SocketAddr& to, const QByteArray& bytes) {
    if (!closed_ && !path_names::isStandIn(to))
        socket_.writeDatagram(bytes, to.host, to.port);
}

// Relay packets come outside a readyRead pass, so each one is followed by its own flush.
void QuicEndpoint::_receive(const SocketAddr& from, const QByteArray& packet) {
    sockaddr_storage storage;
    socklen_t size = 0;
    if (closed_ || packet.isEmpty() || !toSockaddr(from, storage, size))
        return;
    _onPacket(reinterpret_cast<const sockaddr*>(&storage), size, bytesOf(packet),
              size_t(packet.size()));
    _flushAll();
}

// Coalesces flush requests into one queued _flushAll until that runs.
void QuicEndpoint::_scheduleFlush() {
    if (flushQueued_ || closed_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &QuicEndpoint::_flushAll, Qt::QueuedConnection);
}

void QuicEndpoint::_onReadable() {
    char buf[65536];
    // Stops early when the endpoint closes during a read, or once the datagrams run out.
    for (int i = 0; i < kReadsPerWake && !closed_ && socket_.hasPendingDatagrams(); ++i) {
        QHostAddress host;
        quint16 port = 0;
        const qint64 n = socket_.readDatagram(buf, sizeof buf, &host, &port);
        if (n < 0)
            break;
        sockaddr_storage from;
        socklen_t fromSize = 0;
        // Nothing from the wire may pose as a relay path.
        if (n == 0 || !toSockaddr({host, port}, from, fromSize) ||
            path_names::isStandIn(reinterpret_cast<const sockaddr*>(&from)))
            continue;
        // A packet with a greased QUIC bit may start with the probes' zero byte.
        if (PathPunch::mayBeProbe(buf, n) &&
            _onProbe({plainHost(host), port}, QByteArray(buf, qsizetype(n))))
            continue;
        // Anything not taken as a probe is offered to QUIC.
        _onPacket(reinterpret_cast<const sockaddr*>(&from), fromSize,
                  reinterpret_cast<const uint8_t*>(buf), size_t(n));
    }
    _flushAll();
}

// A known destination id routes the packet regardless of header form; an unknown short header goes
// to _onStray, and an unknown long header can only start a connection when it is an Initial.
void QuicEndpoint::_onPacket(const sockaddr* from, socklen_t fromSize, const uint8_t* data,
                             size_t size) {
    ngtcp2_version_cid vc;
    // Garbage, and versions other than QUIC v1, are dropped here.
    if (ngtcp2_pkt_decode_version_cid(&vc, data, size, kCidLength) != 0)
        return;
    const QByteArray dcid(reinterpret_cast<const char*>(vc.dcid), qsizetype(vc.dcidlen));
    if (QuicConnection* known = routes_.value(dcid)) {
        known->_read(from, fromSize, data, size);
        return;
    }
    const bool longHeader = data[0] & 0x80;
    if (!longHeader) {
        _onStray(from, fromSize, data, size, vc);
        return;
    }
    ngtcp2_pkt_hd hd;
    if (ngtcp2_accept(&hd, data, size) != 0 || hd.type != NGTCP2_PKT_INITIAL)
        return;
    _onInitial(from, fromSize, data, size, hd);
}

// Only accepted connections count towards the limits; dialed ones are skipped. An Initial with a
// Retry token must pass verification or is refused. Without one, a Retry is sent when too many
// handshakes are pending overall or from this host: were retryAfter 8 with 8 pending, a new
// Initial gets a Retry, and its resend with the token skips that step. The hard limits then drop
// the packet silently.
void QuicEndpoint::_onInitial(const sockaddr* from, socklen_t fromSize, const uint8_t* data,
                              size_t size, const ngtcp2_pkt_hd& hd) {
    const QHostAddress source = fromSockaddr(from).host;
    size_t pending = 0;
    size_t pendingHere = 0;
    size_t here = 0;
    for (const auto& c : connections_) {
        if (c->isDialer())
            continue;
        const bool same = c->remote().host == source;
        const bool unfinished = c->state() == QuicConnection::State::handshake;
        pending += unfinished;
        pendingHere += unfinished && same;
        here += same;
    }
    std::optional<ngtcp2_cid> original;
    // Only tokens starting with the Retry magic byte are checked; any other token is treated as no
    // token.
    if (hd.token.len > 0 && hd.token.base[0] == NGTCP2_CRYPTO_TOKEN_MAGIC_RETRY) {
        ngtcp2_cid odcid;
        if (ngtcp2_crypto_verify_retry_token(&odcid, hd.token.base, hd.token.len,
                                             bytesOf(retrySecret_), size_t(retrySecret_.size()),
                                             hd.version, from, fromSize, &hd.dcid, kRetryTokenLife,
                                             quicNow()) != 0) {
            _refuseToken(from, fromSize, size, hd);
            return;
        }
        // Passed on to accept as retriedFrom.
        original = odcid;
    }
    if (!original && (pending >= retryAfter || pendingHere >= maxHandshakesPerAddress)) {
        _sendRetry(from, fromSize, size, hd);
        return;
    }
    if (connections_.size() >= maxConnections || pending >= maxHandshakes ||
        here >= maxConnectionsPerAddress)
        return;
    std::shared_ptr<QuicConnection> connection;
    try {
        // A QuicError or a null result drops the Initial without any reply.
        connection = QuicConnection::accept(this, _setup(from, fromSize), hd, alpns_,
                                            original ? &*original : nullptr);
    } catch (const QuicError&) {
        return;
    }
    if (!connection)
        return;
    connections_.push_back(connection);
    // The first packet is fed to the new connection at once.
    connection->_read(from, fromSize, data, size);
}

// A short-header packet for an unknown id may be a stateless reset from a peer, so its last 16
// bytes are matched against the tokens peers gave; otherwise the endpoint answers with its own
// reset. The list is copied because _read may end the connection.
void QuicEndpoint::_onStray(const sockaddr* from, socklen_t fromSize, const uint8_t* data,
                            size_t size, const ngtcp2_version_cid& vc) {
    if (size >= kMinReset) {
        const uint8_t* token = data + size - NGTCP2_STATELESS_RESET_TOKENLEN;
        const auto connections = connections_;
        for (const auto& c : connections)
            if (c->_resetBy(token)) {
                // The transport checks the token against the path and ends the connection.
                c->_read(from, fromSize, data, size);
                return;
            }
    }
    _sendReset(from, fromSize, size, vc);
}

// Answers only packets larger than kMinReset, so the reply can be one byte smaller and still hold
// the minimum; at most resetsPerSecond go in each one-second window. A 30-byte packet gets a
// 29-byte reset with 12 random bytes, a 23-byte one gets 22 bytes with 5, and a 22-byte one gets
// nothing.
void QuicEndpoint::_sendReset(const sockaddr* to, socklen_t toSize, size_t received,
                              const ngtcp2_version_cid& vc) {
    if (received <= kMinReset || vc.dcidlen != kCidLength)
        return;
    const ngtcp2_tstamp now = quicNow();
    if (now - resetWindow_ >= NGTCP2_SECONDS) {
        resetWindow_ = now;
        resetsInWindow_ = 0;
    }
    if (resetsInWindow_ >= resetsPerSecond)
        return;
    ++resetsInWindow_;
    ngtcp2_cid cid;
    ngtcp2_cid_init(&cid, vc.dcid, vc.dcidlen);
    uint8_t token[NGTCP2_STATELESS_RESET_TOKENLEN];
    // Derived from the reset secret and the id, so a peer holding the token for this id recognises
    // the reset.
    _resetToken(cid, token);
    const size_t size = std::min(received - 1, kMaxReset);
    const QByteArray unpredictable = randomBytes(size - 1 - NGTCP2_STATELESS_RESET_TOKENLEN);
    uint8_t buf[kMaxReset];
    const ngtcp2_ssize n = ngtcp2_pkt_write_stateless_reset(
        buf, size, token, bytesOf(unpredictable), size_t(unpredictable.size()));
    if (n > 0)
        _sendPacket(to, toSize, buf, size_t(n));
}

// When derivation fails, a random token is written instead.
void QuicEndpoint::_resetToken(const ngtcp2_cid& cid, uint8_t* token) const {
    if (ngtcp2_crypto_generate_stateless_reset_token(token, bytesOf(resetSecret_),
                                                     size_t(resetSecret_.size()), &cid) != 0)
        gnutls_rnd(GNUTLS_RND_RANDOM, token, NGTCP2_STATELESS_RESET_TOKENLEN);
}

// The token binds the client address, the fresh id and the original destination id at the current
// time; the Retry is capped at three times the received size.
void QuicEndpoint::_sendRetry(const sockaddr* to, socklen_t toSize, size_t received,
                              const ngtcp2_pkt_hd& hd) {
    ngtcp2_cid scid;
    const QByteArray fresh = randomBytes(kCidLength);
    ngtcp2_cid_init(&scid, bytesOf(fresh), size_t(fresh.size()));
    uint8_t token[NGTCP2_CRYPTO_MAX_RETRY_TOKENLEN];
    const ngtcp2_ssize tokenSize = ngtcp2_crypto_generate_retry_token(
        token, bytesOf(retrySecret_), size_t(retrySecret_.size()), hd.version, to, toSize, &scid,
        &hd.dcid, quicNow());
    if (tokenSize < 0)
        return;
    uint8_t buf[NGTCP2_MAX_UDP_PAYLOAD_SIZE];
    const ngtcp2_ssize n =
        ngtcp2_crypto_write_retry(buf, std::min(sizeof buf, kAmplification * received), hd.version,
                                  &hd.scid, &scid, &hd.dcid, token, size_t(tokenSize));
    if (n > 0)
        _sendPacket(to, toSize, buf, size_t(n));
}

// Answers a bad Retry token with a connection close carrying INVALID_TOKEN, without creating any
// connection state.
void QuicEndpoint::_refuseToken(const sockaddr* to, socklen_t toSize, size_t received,
                                const ngtcp2_pkt_hd& hd) {
    uint8_t buf[NGTCP2_MAX_UDP_PAYLOAD_SIZE];
    const ngtcp2_ssize n = ngtcp2_crypto_write_connection_close(
        buf, std::min(sizeof buf, kAmplification * received), hd.version, &hd.scid, &hd.dcid,
        NGTCP2_INVALID_TOKEN, nullptr, 0);
    if (n > 0)
        _sendPacket(to, toSize, buf, size_t(n));
}

// True for any readable probe, even when no connection holds its token, so it is never parsed as
// QUIC; false hands the bytes to QUIC.
bool QuicEndpoint::_onProbe(const SocketAddr& from, const QByteArray& bytes) {
    const auto probe = PathPunch::readProbe(bytes);
    if (!probe)
        return false;
    const auto connections = connections_;
    for (const auto& c : connections)
        if (c->punch().token() == probe->token) {
            c->punch().onProbe(from, *probe);
            break;
        }
    return true;
}

// The flag is cleared first so requests made during the flush queue another pass; the list is
// copied because flushes may change it.
void QuicEndpoint::_flushAll() {
    flushQueued_ = false;
    if (closed_)
        return;
    const auto connections = connections_;
    for (const auto& c : connections)
        if (c->_needsFlush())
            c->_flush();
    _settle();
}

// Only connections whose deadline has passed expire, each flushed right after.
void QuicEndpoint::_onTimer() {
    const ngtcp2_tstamp now = quicNow();
    const auto connections = connections_;
    for (const auto& c : connections)
        if (c->_deadline() <= now) {
            c->_expire();
            c->_flush();
        }
    _settle();
}

void QuicEndpoint::_settle() {
    std::vector<std::shared_ptr<QuicConnection>> opened;
    std::vector<std::shared_ptr<QuicConnection>> moved;
    for (auto it = connections_.begin(); it != connections_.end();) {
        const auto& c = *it;
        // Collected while walking but announced only after the walk, through queued calls.
        if (c->_announce())
            opened.push_back(c);
        if (c->isOpen() && c->_pathMoved())
            moved.push_back(c);
        if (c->state() == QuicConnection::State::gone) {
            for (const QByteArray& cid : c->_cids())
                if (routes_.value(cid) == c.get())
                    routes_.remove(cid);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
    // UINT64_MAX means no connection has a deadline, and the timer stops.
    ngtcp2_tstamp next = UINT64_MAX;
    for (const auto& c : connections_)
        next = std::min(next, c->_deadline());
    if (next == UINT64_MAX) {
        expiry_.stop();
    } else {
        const ngtcp2_tstamp now = quicNow();
        // Rounds up to whole milliseconds so the timer never fires early: 1.2 ms left waits 2 ms;
        // the wait is capped at one hour to fit an int.
        const auto waitMs =
            next <= now ? 0 : (next - now + NGTCP2_MILLISECONDS - 1) / NGTCP2_MILLISECONDS;
        expiry_.start(int(std::min<ngtcp2_tstamp>(waitMs, 3600 * 1000)));
    }
    // The handlers run from the event loop, outside the transport's own code.
    for (const auto& c : moved)
        QMetaObject::invokeMethod(
            this,
            [this, c] {
                // isOpen is checked again when the queued call runs, since the connection may have
                // closed meanwhile.
                if (pathHandler_ && c->isOpen())
                    pathHandler_(c);
            },
            Qt::QueuedConnection);
    for (const auto& c : opened)
        QMetaObject::invokeMethod(
            this,
            [this, c] {
                if (acceptHandler_ && c->isOpen())
                    acceptHandler_(c);
            },
            Qt::QueuedConnection);
}
