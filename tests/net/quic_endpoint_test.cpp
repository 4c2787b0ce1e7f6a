/*
 * Exercises the QUIC endpoint end to end on loopback: each test binds two endpoints from fixture
 * seeds, lets one dial the other and checks what both sides see. The tests cover streams,
 * datagrams, closing, key checks during the handshake, protocol refusal, stray UDP input and keys
 * made from a short secret. The helpers nextDatagram and echoRounds turn a QuicError from a read
 * into "nothing more", so tests compare against std::nullopt or a round count instead of catching.
 * QCoro::waitFor drives each coroutine to completion, and Accepted collects the acceptor's
 * incoming connections.
 */
#include "net_fixture.h"

#include "net/quic_error.h"
#include "phone/z_base32.h"

#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// The next datagram, or none once the connection has ended.
QCoro::Task<std::optional<QByteArray>> nextDatagram(std::shared_ptr<QuicConnection> c) {
    try {
        co_return co_await c->readDatagram();
    } catch (const QuicError&) {
        co_return std::nullopt;
    }
}

// Sends numbered voice packets one at a time, each echoed back; gives the
// round trips made before the first packet that did not come back.
QCoro::Task<int> echoRounds(std::shared_ptr<QuicConnection> out,
                            std::shared_ptr<QuicConnection> back, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        // Each payload is the round number padded to 163 bytes, so every round has the same length
        // but distinct content; round 7 sends "7" and then 162 fill bytes, and a packet from
        // another round would not compare equal.
        const QByteArray voice = QByteArray::number(i).leftJustified(163, '\x7f');
        if (!out->isOpen())
            co_return i;
        out->sendDatagram(voice);
        // A nullopt from a closed connection never equals the payload, so a close by the cap timer
        // also ends the count here.
        if (co_await nextDatagram(back) != voice || !back->isOpen())
            co_return i;
        back->sendDatagram(voice);
        if (co_await nextDatagram(out) != voice)
            co_return i;
    }
    co_return rounds;
}

TEST(QuicEndpoint, StreamLinesBothWaysWithProvenIds) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    auto conn = dialOk(*a, loopbackAddr(*b), kTalk);
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->remoteId(), b->publicKey());
    EXPECT_EQ(conn->alpn(), kTalk);

    auto out = conn->openStream();
    ASSERT_TRUE(out->write("hello "));
    ASSERT_TRUE(out->write("there\n"));
    ASSERT_TRUE(waitUntil([&] { return !accepted.list.empty(); }));
    auto in = accepted.list.front();
    EXPECT_EQ(in->remoteId(), a->publicKey());
    // A 32-byte key is 256 bits, and at 5 bits per z-base-32 character that takes 52 characters.
    EXPECT_EQ(z32Encode(in->remoteId()).size(), 52);
    EXPECT_EQ(in->alpn(), kTalk);
    auto back = QCoro::waitFor(acceptOne(in));
    EXPECT_EQ(QCoro::waitFor(readLine(back)), QByteArray("hello there\n"));

    ASSERT_TRUE(back->write("and back\n"));
    EXPECT_EQ(QCoro::waitFor(readLine(out)), QByteArray("and back\n"));
}

TEST(QuicEndpoint, LargeWritesArriveWholeAndInOrder) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    auto conn = dialOk(*a, loopbackAddr(*b), kTalk);
    ASSERT_TRUE(conn);
    auto out = conn->openStream();
    QByteArray sent;
    // Sends 200 lines of 3003 to 3005 bytes each, about 600 KB in all; the letter cycles with i %
    // 26, so a swapped or dropped line changes the bytes. Every write must succeed before the
    // acceptor reads anything, and the reads below take 4096-byte pieces, so only the joined order
    // counts.
    for (int i = 0; i < 200; ++i) {
        const QByteArray line =
            QByteArray::number(i) + ':' + QByteArray(3000, char('a' + i % 26)) + '\n';
        ASSERT_TRUE(out->write(line));
        sent += line;
    }
    ASSERT_TRUE(waitUntil([&] { return !accepted.list.empty(); }));
    auto in = QCoro::waitFor(acceptOne(accepted.list.front()));
    QByteArray got;
    while (got.size() < sent.size()) {
        const auto part = QCoro::waitFor(in->read(4096));
        ASSERT_TRUE(part);
        got += *part;
    }
    EXPECT_EQ(got, sent);
}

TEST(QuicEndpoint, DatagramsAndApplicationClose) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    auto conn = dialOk(*a, loopbackAddr(*b), kPhone);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(waitUntil([&] { return !accepted.list.empty(); }));
    auto in = accepted.list.front();
    const QByteArray voice(163, '\x7f');
    conn->sendDatagram(voice);
    EXPECT_EQ(QCoro::waitFor(nextDatagram(in)), voice);
    in->sendDatagram("pong");
    EXPECT_EQ(QCoro::waitFor(nextDatagram(conn)), QByteArray("pong"));

    // A 1500-byte datagram must throw QuicError, while the 163-byte ones above go through.
    EXPECT_THROW(conn->sendDatagram(QByteArray(1500, 'x')), QuicError);
    conn->close(0, "bye");
    // After the application close, the peer's pending read ends in QuicError, seen here as
    // nullopt, and the closed side refuses further sends.
    EXPECT_EQ(QCoro::waitFor(nextDatagram(in)), std::nullopt);
    EXPECT_THROW(conn->sendDatagram(voice), QuicError);
}

// Half of all connections grease the QUIC bit, and then one packet in 32
// starts with the zero byte that marks hole-punching probes: it is still QUIC.
// Over a few calls on loopback no voice packet may go missing.
TEST(QuicEndpoint, NoVoicePacketOfALosslessCallGoesMissing) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    // All four calls reuse the same endpoints, so the acceptor's list grows by one per call and
    // back() is this call's connection.
    for (int call = 0; call < 4; ++call) {
        auto conn = dialOk(*a, loopbackAddr(*b), kPhone);
        ASSERT_TRUE(conn);
        ASSERT_TRUE(waitUntil([&] { return accepted.list.size() == std::size_t(call + 1); }));
        auto in = accepted.list.back();
        // A lost packet would wait forever: the call ends after a generous cap.
        QTimer cap;
        cap.setSingleShot(true);
        // The lambda holds its own copy of the shared_ptr. Closing after 20 s makes echoRounds
        // return below 100, so the assertion fails with the call number instead of hanging; the
        // timer is destroyed with the loop body.
        QObject::connect(&cap, &QTimer::timeout, [conn] { conn->close(0, "cap"); });
        cap.start(20000);
        ASSERT_EQ(QCoro::waitFor(echoRounds(conn, in, 100)), 100) << "call " << call;
        conn->close(0, "bye");
    }
}

TEST(QuicEndpoint, DialerRefusesAnotherKey) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    NodeAddr wrong = loopbackAddr(*b);
    // The address keeps b's port but carries a third endpoint's key; that endpoint is destroyed at
    // the end of the statement and only its key is kept.
    wrong.publicKey = bindEndpoint('c')->publicKey();
    EXPECT_EQ(QCoro::waitFor(dialFrom(a.get(), wrong, kTalk)).error, "peer presented another key");
    // The acceptor still serves honest dialers.
    ASSERT_TRUE(dialOk(*a, loopbackAddr(*b), kTalk));
    ASSERT_TRUE(waitUntil([&] { return !accepted.list.empty(); }));
    EXPECT_EQ(accepted.list.size(), 1u);
    EXPECT_EQ(accepted.list.front()->remoteId(), a->publicKey());
}

TEST(QuicEndpoint, UnknownProtocolIsRefused) {
    // a offers only "other/1", which the test expects b not to serve, so the dial yields no
    // connection and b accepts nothing.
    auto a = QuicEndpoint::bind(seedOf('a'), {"other/1"}, {});
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    EXPECT_FALSE(QCoro::waitFor(dialFrom(a.get(), loopbackAddr(*b), "other/1")).connection);
    EXPECT_TRUE(accepted.list.empty());
}

TEST(QuicEndpoint, GarbagePacketsAreIgnored) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    QUdpSocket junk;
    // Five datagrams of differing length and first byte, one of them empty, reach b's port before
    // any real dial, and the dial afterwards must still succeed.
    const QByteArray shapes[] = {QByteArray(), QByteArray(1, '\xc0'), QByteArray(1200, '\xc3'),
                                 QByteArray(40, '\x40'), QByteArray(5, '\0')};
    for (const QByteArray& bytes : shapes)
        junk.writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), b->port());
    auto conn = dialOk(*a, loopbackAddr(*b), kTalk);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(conn->isOpen());
}

TEST(QuicEndpoint, ShortSecretGetsAFreshKey) {
    auto a = QuicEndpoint::bind(QByteArray(31, 'a'), {kTalk}, {});
    auto b = QuicEndpoint::bind(QByteArray(31, 'a'), {kTalk}, {});
    // Two endpoints from the same 31-byte secret get different 32-byte keys, while a fixture seed
    // gives the same key on every bind.
    EXPECT_EQ(a->publicKey().size(), 32);
    EXPECT_NE(a->publicKey(), b->publicKey());
    EXPECT_EQ(bindEndpoint('a')->publicKey(), bindEndpoint('a')->publicKey());
}

TEST(QuicEndpoint, ClosingTheEndpointEndsThePeersReaders) {
    auto a = bindEndpoint('a');
    auto b = bindEndpoint('b');
    Accepted accepted(*b);
    auto conn = dialOk(*a, loopbackAddr(*b), kPhone);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(waitUntil([&] { return !accepted.list.empty(); }));
    a->close();
    EXPECT_EQ(QCoro::waitFor(nextDatagram(accepted.list.front())), std::nullopt);
    EXPECT_FALSE(conn->isOpen());
}

} // namespace
