#pragma once

#include "net/node_addr.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QuicConnection;
class QuicEndpoint;
class QuicStream;

// How eagerly a connection punches holes and watches its direct path.
struct PunchTimings {
    // Probes go to every candidate this often, `tries` times in a row; a
    // connection still relayed then tries again after `retry`.
    std::chrono::milliseconds every{250};
    int tries = 20;
    std::chrono::milliseconds retry{30000};
    // A direct path that has answered nothing for this long while packets
    // were waiting for an answer is given up for the relay (well before a
    // live call counts its peer as gone).
    std::chrono::milliseconds silence{2000};
};

// Hole punching for one connection. Both ends tell each other their candidate
// addresses (the relay-seen public address and the interface addresses) on a
// unidirectional QUIC stream of their own, so the exchange is encrypted and
// travels on whatever path the connection uses, the relay included. While the
// connection is relayed, each end sends UDP probes to the other's candidates,
// which also opens its own NAT towards them; a probe that is answered proves
// a direct path, and the dialer moves the connection there (QUIC path
// validation and migration). The dialer moves it back to the relay when the
// direct path falls silent.
//
// A probe is one UDP datagram that no QUIC packet can be: a zero byte, the tag
// "mivo-punch/1", 'p' (ping) or 'q' (pong), the 8-byte token of the
// connection it is for, and an 8-byte nonce that the pong repeats.
class PathPunch : public QObject {
public:
    static constexpr int kTokenBytes = 8;
    static constexpr int kNonceBytes = 8;
    static constexpr size_t kMaxCandidates = 16;

    struct Probe {
        bool ping = true;
        QByteArray token;
        QByteArray nonce;
    };
    static QByteArray probe(const Probe& probe);
    // None for bytes that are not a probe.
    static std::optional<Probe> readProbe(const QByteArray& bytes);
    static bool mayBeProbe(const char* data, qint64 size) { return size > 0 && data[0] == 0; }

    PathPunch(QuicConnection& connection, QuicEndpoint* endpoint);

    const QByteArray& token() const { return token_; }
    // The connection is open: tells the peer the candidates and, when the
    // connection is relayed, starts probing.
    void start();
    void stop();
    void ownCandidatesChanged();
    // Bytes of the peer's candidate stream (taken inside the transport's
    // callbacks: read later from the event loop).
    void controlData(int64_t streamId, const uint8_t* data, size_t size);
    void onProbe(const SocketAddr& from, const Probe& probe);
    void onValidation(const SocketAddr& remote, bool ok);

    const std::vector<SocketAddr>& peerCandidates() const { return peerCandidates_; }

private:
    void _readControl();
    void _sendCandidates();
    void _beginRounds();
    void _round();
    void _watch();
    void _learn(const SocketAddr& addr);

    QuicConnection& connection_;
    QPointer<QuicEndpoint> endpoint_;
    PunchTimings timings_;
    QByteArray token_;
    QByteArray peerToken_;
    std::vector<SocketAddr> peerCandidates_;
    std::map<QByteArray, SocketAddr> pending_;
    std::shared_ptr<QuicStream> control_;
    int64_t controlId_ = -1;
    QByteArray controlIn_;
    // Bytes read from the peer's stream that it may send again.
    uint64_t uncredited_ = 0;
    QTimer rounds_;
    QTimer retry_;
    QTimer watch_;
    int roundsLeft_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    bool migrating_ = false;
};
