/*
 * Drives QUIC endpoints with raw UDP datagrams and misbehaving dials to check how they hold up. A
 * flood of handshakes gets Retry answers past a per-address limit, and forged tokens and unknown
 * connections are refused or reset. Replies never exceed three times the bytes that came.
 * RawSocket sends from its own loopback port and keeps every answer. catchInitials grabs real
 * first datagrams by dialing a socket that never replies, so they can be replayed from other
 * ports, and talksWith proves afterwards that the endpoint still serves honest peers.
 */
#include "net_fixture.h"

#include "net/quic_error.h"

#include <QUdpSocket>
#include <gtest/gtest.h>
#include <map>

namespace {

// Connection id length these endpoints use; the forged Initial is built with it, and a live id is
// checked against it.
constexpr size_t kCidSize = 18;

// A plain UDP socket on loopback that counts what it sends and gets.
struct RawSocket {
    QUdpSocket socket;
    qint64 sent = 0;
    std::vector<QByteArray> got;

    RawSocket() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    void send(const QByteArray& bytes, quint16 port) {
        socket.writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), port);
        sent += bytes.size();
    }
    void drain() {
        while (socket.hasPendingDatagrams()) {
            QByteArray bytes(int(socket.pendingDatagramSize()), Qt::Uninitialized);
            socket.readDatagram(bytes.data(), bytes.size());
            got.push_back(bytes);
        }
    }
    qint64 gotBytes() const {
        qint64 n = 0;
        for (const QByteArray& bytes : got)
            n += bytes.size();
        return n;
    }
};

// Dials `to`, writes a line and has it echoed by the acceptor: the endpoint serves.
bool talksWith(QuicEndpoint& from, QuicEndpoint& to, Accepted& accepted) {
    // Counting from the current size lets one Accepted serve several dials. Only a new entry
    // counts as this dial's acceptance, and back() is taken as that connection.
    const size_t before = accepted.list.size();
    auto conn = dialOk(from, loopbackAddr(to), kTalk);
    if (!conn)
        return false;
    auto out = conn->openStream();
    out->write("ping\n");
    if (!waitUntil([&] { return accepted.list.size() > before; }))
        return false;
    auto in = QCoro::waitFor(acceptOne(accepted.list.back()));
    if (!in || QCoro::waitFor(readLine(in)) != "ping\n")
        return false;
    in->write("pong\n");
    return QCoro::waitFor(readLine(out)) == "pong\n";
}

// The first datagrams of real dials to `target`, one per dial, each with its
// own connection id: caught on a socket that never answers them.
std::vector<QByteArray> catchInitials(const QuicEndpoint& target, size_t count) {
    RawSocket tap;
    auto dialer = bindEndpoint('f');
    NodeAddr addr;
    addr.publicKey = target.publicKey();
    addr.direct.push_back({QHostAddress(QHostAddress::LocalHost), tap.socket.localPort()});
    for (size_t i = 0; i < count; ++i)
        dialFrom(dialer.get(), addr, kTalk);
    std::map<QByteArray, QByteArray> byId;
    // In a QUIC long header, top bits 0xc0 in byte 0 mark an Initial, byte 5 holds the destination
    // id's length, and the id starts at byte 6. Keying by that id keeps one datagram per dial even
    // when a dial resends its Initial, and datagrams under 1200 bytes are passed over. The wait's
    // result is not checked, so the caller compares the count it gets.
    waitUntil([&] {
        tap.drain();
        for (const QByteArray& bytes : tap.got)
            if (bytes.size() >= 1200 && (bytes[0] & 0xf0) == 0xc0)
                byId.emplace(bytes.mid(6, bytes[5]), bytes);
        return byId.size() >= count;
    });
    dialer->close();
    std::vector<QByteArray> out;
    for (const auto& [id, bytes] : byId)
        out.push_back(bytes);
    return out;
}

bool isRetry(const QByteArray& bytes) {
    return !bytes.isEmpty() && (uchar(bytes[0]) & 0xf0) == 0xf0;
}

TEST(HostilePeer, AFloodOfHandshakesFromManyPortsIsAskedToRetryWhileHonestPeersGetIn) {
    auto victim = bindEndpoint('v');
    // With both limits at 4, the 40 Initials, each replayed from its own port, are expected to
    // draw 40 − 4 = 36 Retry answers.
    victim->retryAfter = 4;
    victim->maxHandshakesPerAddress = 4;
    Accepted accepted(*victim);
    const std::vector<QByteArray> initials = catchInitials(*victim, 40);
    ASSERT_EQ(initials.size(), 40u);
    std::vector<std::unique_ptr<RawSocket>> flood;
    for (const QByteArray& initial : initials) {
        flood.push_back(std::make_unique<RawSocket>());
        flood.back()->send(initial, victim->port());
    }
    // Every flooding socket must hear something back. Only its first datagram is judged for Retry,
    // and its received bytes must stay within three times what it sent.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(flood.begin(), flood.end(), [](const auto& s) {
            s->drain();
            return !s->got.empty();
        });
    }));
    size_t retried = 0;
    for (const auto& s : flood) {
        retried += isRetry(s->got.front());
        EXPECT_LE(s->gotBytes(), 3 * s->sent);
    }
    EXPECT_EQ(retried, initials.size() - 4);

    // With the flood's handshakes hanging, honest dialers prove their address and get in.
    auto honest = bindEndpoint('h');
    EXPECT_TRUE(talksWith(*honest, *victim, accepted));
    auto another = bindEndpoint('g');
    EXPECT_TRUE(talksWith(*another, *victim, accepted));
    for (const auto& s : flood) {
        s->drain();
        EXPECT_LE(s->gotBytes(), 3 * s->sent);
    }
}

// An Initial whose token claims to come from a Retry but was never sealed here.
QByteArray forgedTokenInitial() {
    QByteArray token(101, '\x11');
    token[0] = '\xb6';
    // The layout is flags, four version bytes, the length-prefixed destination id, an 8-byte
    // source id, then the token length and payload length as two-byte varints with prefix 0x40.
    // That makes 1+4+19+9+2+101 = 136 bytes before the length, so rest = 1200 − 136 − 2 = 1062,
    // written as 0x44 0x26, and the datagram is exactly 1200 bytes.
    QByteArray bytes;
    bytes += '\xc0';
    bytes += QByteArray::fromHex("00000001");
    bytes += char(kCidSize) + QByteArray(kCidSize, '\x22');
    bytes += char(8) + QByteArray(8, '\x33');
    bytes += char(0x40);
    bytes += char(token.size());
    bytes += token;
    const int rest = 1200 - int(bytes.size()) - 2;
    bytes += char(0x40 | rest >> 8);
    bytes += char(rest & 0xff);
    bytes += QByteArray(rest, '\0');
    return bytes;
}

TEST(HostilePeer, AForgedRetryTokenIsRefusedWithinThreeTimesItsSize) {
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    RawSocket forger;
    forger.send(forgedTokenInitial(), b->port());
    ASSERT_TRUE(waitUntil([&] {
        forger.drain();
        return !forger.got.empty();
    }));
    // The answer must be a long-header Initial, not a Retry, and within three times the forged
    // size. A later honest dial must then be the only accepted connection.
    EXPECT_FALSE(isRetry(forger.got.front()));
    EXPECT_EQ(uchar(forger.got.front()[0]) & 0xf0, 0xc0);
    EXPECT_LE(forger.gotBytes(), 3 * forger.sent);
    auto a = bindEndpoint('a');
    EXPECT_TRUE(talksWith(*a, *b, accepted));
    EXPECT_EQ(accepted.list.size(), 1u);
}

TEST(HostilePeer, AForgottenConnectionIsResetAndThePeerHearsItAtOnce) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    ASSERT_TRUE(talksWith(*a, *b, accepted));
    auto conn = dialOk(*a, loopbackAddr(*b), kTalk);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(waitUntil([&] { return accepted.list.size() == 2; }));
    // The acceptor loses the connection without a word, as after a crash.
    accepted.list.back()->_teardown("lost");
    conn->openStream()->write("anyone there?\n");
    ASSERT_TRUE(waitUntil([&] { return !conn->isOpen(); }));
    EXPECT_EQ(conn->failure(), "connection reset by peer");
    EXPECT_TRUE(accepted.list.front()->isOpen());
}

TEST(HostilePeer, StatelessResetsAreSmallerThanTheirTriggerAndRationed) {
    auto b = bindEndpoint('b');
    b->resetsPerSecond = 5;
    RawSocket stranger;
    // First byte 0x41 is a short header, the form used inside an existing connection, so b gets
    // packets for a connection it doesn't have.
    const auto shortPacket = [](int size) {
        QByteArray bytes(size, '\x5a');
        bytes[0] = '\x41';
        return bytes;
    };
    stranger.send(shortPacket(22), b->port());
    for (int i = 0; i < 20; ++i)
        stranger.send(shortPacket(60), b->port());
    // An endpoint reads its datagrams in order: once a dial is through, all were handled.
    auto a = bindEndpoint('a');
    Accepted accepted(*b);
    ASSERT_TRUE(talksWith(*a, *b, accepted));
    stranger.drain();
    ASSERT_GE(stranger.got.size(), 1u);
    // 21 triggers are rationed at 5 resets per second, so between 1 and 10 answers are allowed.
    // Each must be under the 60-byte trigger size, at least 22 bytes, and of short-header form.
    EXPECT_LE(stranger.got.size(), 10u);
    for (const QByteArray& reset : stranger.got) {
        EXPECT_LT(reset.size(), 60);
        EXPECT_GE(reset.size(), 22);
        EXPECT_EQ(uchar(reset[0]) & 0xc0, 0x40);
    }
}

TEST(HostilePeer, AClosedConnectionAnswersWithAtMostThreeTimesWhatCame) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    auto conn = dialOk(*a, loopbackAddr(*b), kTalk);
    ASSERT_TRUE(conn);
    const QByteArray cid = conn->_cids().front();
    ASSERT_EQ(size_t(cid.size()), kCidSize);
    // A long reason makes the close packet far larger than the forged packets.
    conn->close(0, QByteArray(200, 'r'));
    RawSocket forger;
    for (int i = 0; i < 40; ++i)
        forger.send(QByteArray(1, '\x41') + cid, a->port());
    ASSERT_TRUE(waitUntil([&] { return conn->state() == QuicConnection::State::gone; }));
    forger.drain();
    EXPECT_GE(forger.got.size(), 1u);
    EXPECT_LE(forger.gotBytes(), 3 * forger.sent);
}

TEST(HostilePeer, AnIncomingConnectionThatCarriesNoStreamAndNoCallIsClosed) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    auto c = bindEndpoint('c');
    auto d = bindEndpoint('d');
    // With firstUseMs at 50, c's talk stream and d's call datagram keep their connections. a's
    // phone dial sends neither, so b closes it with the stated failure.
    b->firstUseMs = 50;
    Accepted accepted(*b);
    ASSERT_TRUE(talksWith(*c, *b, accepted));
    auto call = dialOk(*d, loopbackAddr(*b), kPhone);
    ASSERT_TRUE(call);
    call->sendDatagram(QByteArray(163, 'v'));
    ASSERT_TRUE(waitUntil([&] { return accepted.list.size() == 2; }));
    auto idle = dialOk(*a, loopbackAddr(*b), kPhone);
    ASSERT_TRUE(idle);
    ASSERT_TRUE(waitUntil([&] { return !idle->isOpen(); }));
    ASSERT_EQ(accepted.list.size(), 3u);
    EXPECT_EQ(accepted.list.back()->failure(), "peer opened no stream or call");
    EXPECT_TRUE(accepted.list[0]->isOpen());
    EXPECT_TRUE(accepted.list[1]->isOpen());
    EXPECT_TRUE(call->isOpen());
}

TEST(HostilePeer, APeerMayOpenOnlyAFewStreams) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    auto conn = dialOk(*a, loopbackAddr(*b), kTalk);
    ASSERT_TRUE(conn);
    int opened = 0;
    // openStream throws QuicError once the limit is reached. The count stops at the first throw
    // and must be 8.
    try {
        for (; opened < 100; ++opened)
            conn->openStream()->write("x\n");
    } catch (const QuicError&) {
    }
    EXPECT_EQ(opened, 8);
}

} // namespace
