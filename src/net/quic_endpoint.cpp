#include "net/quic_endpoint.h"

#include "identity/device_key.h"
#include "net/quic_error.h"

#include <QNetworkInterface>
#include <QVariant>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <ngtcp2/ngtcp2.h>

namespace {

constexpr size_t kCidLength = 18;
constexpr int kReadsPerWake = 256;

bool toSockaddr(const QHostAddress& host, quint16 port, sockaddr_storage& out, socklen_t& size) {
    std::memset(&out, 0, sizeof out);
    bool v4 = false;
    const quint32 a4 = host.toIPv4Address(&v4);
    if (v4) {
        auto* sa = reinterpret_cast<sockaddr_in*>(&out);
        sa->sin_family = AF_INET;
        sa->sin_port = htons(port);
        sa->sin_addr.s_addr = htonl(a4);
        size = sizeof(sockaddr_in);
        return true;
    }
    if (host.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    auto* sa = reinterpret_cast<sockaddr_in6*>(&out);
    sa->sin6_family = AF_INET6;
    sa->sin6_port = htons(port);
    const Q_IPV6ADDR a6 = host.toIPv6Address();
    std::memcpy(&sa->sin6_addr, a6.c, 16);
    size = sizeof(sockaddr_in6);
    return true;
}

quint16 portOf(const sockaddr* sa) {
    return sa->sa_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in*>(sa)->sin_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in6*>(sa)->sin6_port);
}

} // namespace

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
    std::sort(found.begin(), found.end(), [](const QHostAddress& a, const QHostAddress& b) {
        return a.toString() < b.toString();
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.empty())
        found.push_back(QHostAddress(QHostAddress::LocalHost));
    return found;
}

std::optional<std::string> QuicEndpoint::initRuntime() {
    if (!gnutls_check_version("3.7.0"))
        return std::string("GnuTLS 3.7 or later is missing");
    if (!ngtcp2_version(0))
        return std::string("ngtcp2 is missing");
    return std::nullopt;
}

QuicEndpoint::QuicEndpoint(TlsIdentity identity, std::vector<QByteArray> alpns, Lookup lookup)
    : interfaces(usableInterfaceAddresses)
    , identity_(std::make_shared<const TlsIdentity>(std::move(identity)))
    , alpns_(std::move(alpns))
    , lookup_(std::move(lookup)) {
    expiry_.setSingleShot(true);
    expiry_.setTimerType(Qt::PreciseTimer);
    connect(&expiry_, &QTimer::timeout, this, &QuicEndpoint::_onTimer);
    connect(&socket_, &QUdpSocket::readyRead, this, &QuicEndpoint::_onReadable);
}

std::unique_ptr<QuicEndpoint> QuicEndpoint::bind(const QByteArray& secret,
                                                 std::vector<QByteArray> alpns, Lookup lookup) {
    const QByteArray seed = secret.size() == 32 ? secret : DeviceKey::generate().seed;
    std::unique_ptr<QuicEndpoint> endpoint(
        new QuicEndpoint(TlsIdentity::fromSeed(seed), std::move(alpns), std::move(lookup)));
    // Any: one dual-stack socket, or IPv4 alone where the host has no IPv6.
    if (!endpoint->socket_.bind(QHostAddress::Any, 0))
        throw QuicError("udp bind: " + endpoint->socket_.errorString().toStdString());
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
    const bool v4Only = socket_.localAddress().protocol() == QAbstractSocket::IPv4Protocol;
    for (const QHostAddress& host : interfaces())
        if (!(v4Only && host.protocol() == QAbstractSocket::IPv6Protocol))
            addr.direct.push_back({host, port()});
    return addr;
}

std::unique_ptr<AddressWatch>
QuicEndpoint::watchAddress(std::function<void(const NodeAddr&)> onChange) {
    return std::make_unique<AddressWatch>(*this, std::move(onChange), addressPollMs);
}

QuicSetup QuicEndpoint::_setup(const sockaddr* remote, socklen_t remoteSize) const {
    QuicSetup setup;
    setup.identity = identity_;
    toSockaddr(socket_.localAddress(), socket_.localPort(), setup.local, setup.localSize);
    std::memcpy(&setup.remote, remote, remoteSize);
    setup.remoteSize = remoteSize;
    setup.idleTimeoutMs = idleTimeoutMs;
    setup.keepAliveMs = keepAliveMs;
    setup.handshakeTimeoutMs = handshakeTimeoutMs;
    return setup;
}

QCoro::Task<std::shared_ptr<QuicConnection>> QuicEndpoint::dial(NodeAddr addr, QByteArray alpn) {
    QPointer<QuicEndpoint> self(this);
    if (addr.direct.empty() && lookup_)
        if (const auto found = lookup_(addr.publicKey); found && found->publicKey == addr.publicKey)
            addr = *found;
    if (addr.publicKey.size() != 32)
        throw QuicError("bad peer key");
    std::string last = "peer has no address";
    for (size_t i = 0; i < addr.direct.size(); ++i) {
        if (!self || self->closed_)
            throw QuicError("endpoint closed");
        sockaddr_storage remote;
        socklen_t remoteSize = 0;
        if (!toSockaddr(addr.direct[i].host, addr.direct[i].port, remote, remoteSize))
            continue;
        std::shared_ptr<QuicConnection> connection;
        try {
            connection = QuicConnection::dial(
                this, _setup(reinterpret_cast<const sockaddr*>(&remote), remoteSize),
                addr.publicKey, alpn);
        } catch (const QuicError& e) {
            last = e.what();
            continue;
        }
        connections_.push_back(connection);
        connection->_wantFlush();
        try {
            co_await connection->waitOpen();
            co_return connection;
        } catch (const QuicError& e) {
            last = e.what();
        }
    }
    throw QuicError(last);
}

void QuicEndpoint::close() {
    if (closed_)
        return;
    // Each peer hears the close before the socket goes.
    const auto connections = std::exchange(connections_, {});
    for (const auto& c : connections) {
        c->close(0, QByteArrayLiteral("endpoint closed"));
        c->_teardown("endpoint closed");
    }
    closed_ = true;
    routes_.clear();
    expiry_.stop();
    socket_.close();
}

void QuicEndpoint::_route(const QByteArray& cid, QuicConnection* connection) {
    routes_.insert(cid, connection);
}

void QuicEndpoint::_unroute(const QByteArray& cid) {
    routes_.remove(cid);
}

void QuicEndpoint::_sendPacket(const sockaddr* to, socklen_t, const uint8_t* data, size_t size) {
    if (closed_)
        return;
    // A full socket buffer drops the packet; QUIC recovers it like any loss.
    socket_.writeDatagram(reinterpret_cast<const char*>(data), qint64(size), QHostAddress(to),
                          portOf(to));
}

void QuicEndpoint::_scheduleFlush() {
    if (flushQueued_ || closed_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &QuicEndpoint::_flushAll, Qt::QueuedConnection);
}

void QuicEndpoint::_onReadable() {
    char buf[65536];
    for (int i = 0; i < kReadsPerWake && !closed_ && socket_.hasPendingDatagrams(); ++i) {
        QHostAddress host;
        quint16 port = 0;
        const qint64 n = socket_.readDatagram(buf, sizeof buf, &host, &port);
        if (n < 0)
            break;
        sockaddr_storage from;
        socklen_t fromSize = 0;
        if (n == 0 || !toSockaddr(host, port, from, fromSize))
            continue;
        _onPacket(reinterpret_cast<const sockaddr*>(&from), fromSize,
                  reinterpret_cast<const uint8_t*>(buf), size_t(n));
    }
    _flushAll();
}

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
    ngtcp2_pkt_hd hd;
    if (ngtcp2_accept(&hd, data, size) != 0)
        return;
    const auto handshakes =
        size_t(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) {
            return c->state() == QuicConnection::State::handshake;
        }));
    if (connections_.size() >= maxConnections || handshakes >= maxHandshakes)
        return;
    std::shared_ptr<QuicConnection> connection;
    try {
        connection = QuicConnection::accept(this, _setup(from, fromSize), hd, alpns_);
    } catch (const QuicError&) {
        return;
    }
    if (!connection)
        return;
    connections_.push_back(connection);
    connection->_read(from, fromSize, data, size);
}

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
    for (auto it = connections_.begin(); it != connections_.end();) {
        const auto& c = *it;
        if (c->_announce())
            opened.push_back(c);
        if (c->state() == QuicConnection::State::gone) {
            for (const QByteArray& cid : c->_cids())
                if (routes_.value(cid) == c.get())
                    routes_.remove(cid);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
    ngtcp2_tstamp next = UINT64_MAX;
    for (const auto& c : connections_)
        next = std::min(next, c->_deadline());
    if (next == UINT64_MAX) {
        expiry_.stop();
    } else {
        const ngtcp2_tstamp now = quicNow();
        const auto waitMs =
            next <= now ? 0 : (next - now + NGTCP2_MILLISECONDS - 1) / NGTCP2_MILLISECONDS;
        expiry_.start(int(std::min<ngtcp2_tstamp>(waitMs, 3600 * 1000)));
    }
    // The handler runs from the event loop, outside the transport's own code.
    for (const auto& c : opened)
        QMetaObject::invokeMethod(
            this,
            [this, c] {
                if (acceptHandler_ && c->isOpen())
                    acceptHandler_(c);
            },
            Qt::QueuedConnection);
}
