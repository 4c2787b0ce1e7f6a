/*
 * Drives a separately started service through its peer relay over real WebSockets and UDP, and
 * through its TLS setup. Each RelayPeer opens a socket at once, queues the text and binary
 * messages it receives, and records when and why its connection ended. Tests then read a
 * challenge, send a signed proof, and exchange frames addressed by public key. The `until` helper
 * pumps the Qt event loop so those signal handlers run, which means a peer's queues and flags only
 * change during such a wait. Covered: proof checks, flood cut-off, link replacement, per-client
 * link limits, and TLS start-up and refusal.
 */
#include "service/service_fixture.h"

#include "identity/device_key.h"
#include "identity/service_trust.h"
#include "model/json_read.h"
#include "net/relay_wire.h"
#include "net/socket_address.h"
#include "phone/z_base32.h"
#include "support/test_cert.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Twenty seconds bounds every wait, so a message that never arrives fails the check instead of
// hanging the run.
constexpr int kGuardMs = 20000;

// Runs the event loop until `done` holds; false when a generous guard runs out.
bool until(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer guard, tick;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Polls `done` every 5 ms rather than waiting on one signal, because the condition may be set
    // by any socket's handler.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    guard.start(kGuardMs);
    tick.start(5);
    // The first check skips the loop when the condition already holds. The result comes from a
    // final check, so a guard timeout still returns true if the condition became true by then.
    if (!done())
        loop.exec();
    return done();
}

// One endpoint's WebSocket to the peer relay, holding what came back.
struct RelayPeer {
    // A fresh key per peer; a test may overwrite it before join() to connect again as an existing
    // endpoint.
    DeviceKey key = DeviceKey::generate();
    QWebSocket socket;
    // Text that fails to parse is queued as null Json, so it still takes its place in order.
    std::deque<Json> texts;
    std::deque<QByteArray> frames;
    bool closed = false;
    QString closeReason;

    // `forwardedFor`, when given, goes in the upgrade's X-Forwarded-For.
    explicit RelayPeer(const QString& baseUrl, const QByteArray& forwardedFor = {}) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) {
            texts.push_back(parseJson(t).value_or(Json()));
        });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& b) { frames.push_back(b); });
        // Any move to UnconnectedState marks the peer closed and captures the reason, whether the
        // relay closed it or the handshake itself failed.
        QObject::connect(&socket, &QWebSocket::stateChanged, [this](auto now) {
            if (now != QAbstractSocket::UnconnectedState)
                return;
            closed = true;
            closeReason = socket.closeReason();
        });
        QNetworkRequest request(relay::urlFor(baseUrl));
        if (!forwardedFor.isEmpty())
            request.setRawHeader("x-forwarded-for", forwardedFor);
        socket.open(request);
    }

    Json nextText() {
        // Gives null both on timeout and when the connection closed with nothing queued; messages
        // already queued are still handed out after a close.
        if (!until([&] { return !texts.empty() || closed; }) || texts.empty())
            return Json();
        Json out = texts.front();
        texts.pop_front();
        return out;
    }
    // Treats the next text message as the challenge; an empty string results when it has no
    // challenge field or nothing came.
    QString challenge() { return jread::textOr(nextText(), "challenge", QString()); }
    // The signature covers relay::proofMessage of the challenge and the encoded public key of
    // `as`, so signing with any key other than `as` gives a proof that cannot verify.
    void prove(const QString& challenge, const DeviceKey& as) {
        Json prove = Json::object();
        prove["type"] = "prove";
        prove["key"] = toStd(as.publicKeyEncoded());
        prove["signature"] =
            toStd(encodeKey(as.sign(relay::proofMessage(challenge, as.publicKeyEncoded()))));
        socket.sendTextMessage(dumpJsonText(prove));
    }
    // Proves its own key; gives the "ready" message.
    Json join() {
        // Relies on the challenge being the first text message the relay sends on a new
        // connection.
        prove(challenge(), key);
        return nextText();
    }
    void sendTo(const QByteArray& to, const QByteArray& packet) {
        socket.sendBinaryMessage(relay::frame(to, packet));
    }
    bool waitClosed() {
        return until([&] { return closed; });
    }
};

TEST(PeerRelay, ProvenEndpointsTradePacketsByKeyAndLearnTheirPublicAddress) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    RelayPeer a(service.baseUrl()), b(service.baseUrl());
    const Json ready = a.join();
    EXPECT_EQ(jread::textOr(ready, "type", QString()), QStringLiteral("ready"));
    EXPECT_EQ(jread::textOr(ready, "endpoint", QString()), a.key.endpointId());
    b.join();

    // A frame to a key no endpoint holds is sent first; the later checks that each side holds
    // exactly one frame show it was neither delivered nor echoed, and that the link survives it.
    a.sendTo(DeviceKey::generate().publicKey, "nobody is there");
    a.sendTo(b.key.publicKey, "first packet");
    ASSERT_TRUE(until([&] { return !b.frames.empty(); }));
    // The frame b receives carries the sender's key in place of the recipient's, which is how b
    // learns who sent it.
    const auto got = relay::readFrame(b.frames.front());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->key, a.key.publicKey);
    EXPECT_EQ(got->packet, QByteArray("first packet"));
    b.sendTo(a.key.publicKey, "back");
    ASSERT_TRUE(until([&] { return !a.frames.empty(); }));
    EXPECT_EQ(relay::readFrame(a.frames.front())->packet, QByteArray("back"));
    EXPECT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(b.frames.size(), 1u);

    // A probe from a UDP socket comes back as the address the relay saw.
    QUdpSocket udp;
    // Port 0 lets the system choose the port, so the expected address is read back with
    // localPort().
    ASSERT_TRUE(udp.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // The ready message carries a token and a UDP probe port; a datagram holding the token makes
    // the relay report that datagram's source address on the WebSocket that was given the token.
    const auto token = decodeKey(jread::textOr(ready, "token", QString()));
    ASSERT_TRUE(token);
    const auto probePort = jread::integer(jread::member(ready, "probe"));
    ASSERT_TRUE(probePort);
    udp.writeDatagram(relay::probe(*token), QHostAddress(QHostAddress::LocalHost),
                      quint16(*probePort));
    const Json seen = a.nextText();
    EXPECT_EQ(jread::textOr(seen, "type", QString()), QStringLiteral("seen"));
    EXPECT_EQ(readAddressText(jread::textOr(seen, "addr", QString())),
              (SocketAddr{QHostAddress(QHostAddress::LocalHost), udp.localPort()}));
}

TEST(PeerRelay, RefusesFalseProofsAndPacketsBeforeAProof) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    RelayPeer liar(service.baseUrl());
    // The liar signs its challenge with a new key and claims that same key, so its proof is
    // consistent even though it is not the peer's own key.
    liar.prove(liar.challenge(), DeviceKey::generate());
    // A signature by another key than the one claimed.
    Json forged = Json::object();
    RelayPeer impostor(service.baseUrl());
    const QString challenge = impostor.challenge();
    const DeviceKey victim = DeviceKey::generate();
    forged["type"] = "prove";
    forged["key"] = toStd(victim.publicKeyEncoded());
    // The impostor's own challenge is used, so only the mismatch between claimed and signing key
    // makes this proof false.
    forged["signature"] = toStd(
        encodeKey(impostor.key.sign(relay::proofMessage(challenge, victim.publicKeyEncoded()))));
    impostor.socket.sendTextMessage(dumpJsonText(forged));
    RelayPeer eager(service.baseUrl());
    // The challenge is read but never answered before a binary frame is sent.
    eager.challenge();
    eager.sendTo(DeviceKey::generate().publicKey, "packet");
    // liar is left out: its `closed` flag is read below without a wait of its own, so it reflects
    // only events processed during these waits.
    for (RelayPeer* peer : {&impostor, &eager}) {
        ASSERT_TRUE(peer->waitClosed());
        EXPECT_EQ(peer->closeReason, QStringLiteral("unauthorized"));
    }
    // The honest liar proved its own (other) key, which is allowed.
    EXPECT_FALSE(liar.closed);
}

TEST(PeerRelay, AFloodIsCutOffAloneAndANewLinkReplacesTheOld) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    RelayPeer flood(service.baseUrl()), calm(service.baseUrl()), sink(service.baseUrl());
    flood.join();
    calm.join();
    sink.join();
    // Up to 3000 packets of 1200 bytes, stopping early only if the relay's close has already been
    // processed.
    const QByteArray packet(1200, 'x');
    for (int i = 0; i < 3000 && !flood.closed; ++i)
        flood.sendTo(sink.key.publicKey, packet);
    ASSERT_TRUE(flood.waitClosed());
    EXPECT_EQ(flood.closeReason, QStringLiteral("rate_limited"));
    // calm and sink share the service with the flooder, so calm's frame reaching sink shows the
    // cut-off hit that one connection alone.
    calm.sendTo(sink.key.publicKey, "still here");
    // Checks the last frame, since sink may already hold flood packets delivered before the
    // cut-off.
    ASSERT_TRUE(until([&] {
        return !sink.frames.empty() &&
               relay::readFrame(sink.frames.back())->packet == QByteArray("still here");
    }));

    RelayPeer again(service.baseUrl());
    // A second connection proving calm's key takes that key over: the old link closes as
    // "replaced" and frames to the key reach the new one.
    again.key = calm.key;
    again.join();
    ASSERT_TRUE(calm.waitClosed());
    EXPECT_EQ(calm.closeReason, QStringLiteral("replaced"));
    sink.sendTo(calm.key.publicKey, "to the new link");
    ASSERT_TRUE(until([&] { return !again.frames.empty(); }));
}

// Behind a trusted proxy each client it forwards for holds its own share;
// without one, the header is the caller's own word and the connection's peer counts.
TEST(PeerRelay, OneClientHoldsALimitedNumberOfLinks) {
    for (const bool proxied : {true, false}) {
        ServiceProcess service(
            proxied ? QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1")}
                    : QStringList{});
        ASSERT_TRUE(service.started());
        std::vector<std::unique_ptr<RelayPeer>> peers;
        // Seventeen connections naming one client are enough to exceed the limit, as the last
        // one's close shows.
        for (int i = 0; i < 17; ++i)
            peers.push_back(std::make_unique<RelayPeer>(service.baseUrl(), "203.0.113.7"));
        ASSERT_TRUE(peers.back()->waitClosed()) << proxied;
        EXPECT_EQ(peers.back()->closeReason, QStringLiteral("too_many"));
        // The first connection was accepted before the limit was reached, so it still completes a
        // join.
        EXPECT_FALSE(peers.front()->join().is_null());
        // What the client wrote before the proxy's own entry is not believed.
        RelayPeer spoofed(service.baseUrl(), "203.0.113.8, 203.0.113.7");
        ASSERT_TRUE(spoofed.waitClosed()) << proxied;
        EXPECT_EQ(spoofed.closeReason, QStringLiteral("too_many"));
        // A different forwarded client gets its own share only when the header is believed;
        // otherwise it counts against the full share above.
        RelayPeer other(service.baseUrl(), "203.0.113.8");
        if (proxied) {
            EXPECT_FALSE(other.join().is_null());
        } else {
            ASSERT_TRUE(other.waitClosed());
            EXPECT_EQ(other.closeReason, QStringLiteral("too_many"));
        }
    }
}

TEST(ServiceTls, ServesHttpsAndTheRelaysOverTlsForATrustedCertificate) {
    QTemporaryDir dir;
    const TestCert cert = writeTestCert(dir.path(), {QStringLiteral("127.0.0.1")});
    ASSERT_FALSE(cert.certFile.isEmpty());
    ServiceProcess service(
        {QStringLiteral("--tls-cert"), cert.certFile, QStringLiteral("--tls-key"), cert.keyFile});
    ASSERT_TRUE(service.started());
    ASSERT_TRUE(service.baseUrl().startsWith(QStringLiteral("https://")));
    // Untrusted until MIVO_CA_FILE names the certificate.
    RelayPeer early(service.baseUrl());
    EXPECT_TRUE(early.waitClosed());
    EXPECT_TRUE(early.texts.empty());
    qputenv("MIVO_CA_FILE", cert.certFile.toUtf8());
    // The call reads the variable when made and returns an empty string on success; trust must
    // outlast the variable's removal, because the requests below run after it.
    EXPECT_EQ(trustServiceCertificates(), QString());
    qunsetenv("MIVO_CA_FILE");
    EXPECT_EQ(service.get(QStringLiteral("/v1/card")).status, 200);
    RelayPeer peer(service.baseUrl());
    EXPECT_EQ(jread::textOr(peer.join(), "type", QString()), QStringLiteral("ready"));

    // A certificate path that does not exist makes the same call return a non-empty error.
    qputenv("MIVO_CA_FILE", dir.filePath(QStringLiteral("missing.pem")).toUtf8());
    EXPECT_FALSE(trustServiceCertificates().isEmpty());
    qunsetenv("MIVO_CA_FILE");
}

TEST(ServiceTls, RefusesHalfASetupAndFilesWithoutPem) {
    QTemporaryDir dir;
    const TestCert cert = writeTestCert(dir.path(), {QStringLiteral("127.0.0.1")});
    // Three half setups: a certificate without a key, the key file given for both, and the
    // certificate file given for both.
    for (const QStringList& args : {QStringList{QStringLiteral("--tls-cert"), cert.certFile},
                                    QStringList{QStringLiteral("--tls-cert"), cert.keyFile,
                                                QStringLiteral("--tls-key"), cert.keyFile},
                                    QStringList{QStringLiteral("--tls-cert"), cert.certFile,
                                                QStringLiteral("--tls-key"), cert.certFile}}) {
        QProcess run;
        // Started directly rather than through ServiceProcess so the exit code can be read; each
        // setup must make the process exit with code 2.
        run.start(serviceBinary(),
                  args + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 2) << args.join(' ').toStdString();
    }
}

} // namespace
