/*
 * Exercises `PeerHub` end to end over loopback QUIC. It covers holder counting on acquire and
 * release, address listeners, talk-peer dialing, and line framing with a limit on line size. It
 * also covers phone streams and datagrams, and behaviour after shutdown. `TestHub` instances act
 * as full peers, while `RawPeer` writes raw bytes into a hub to probe its line parser. `readUntil`
 * collects replies, and `waitUntil` pumps the event loop until asynchronous deliveries land.
 */
#include "hub_fixture.h"

#include "identity/device_key.h"
#include "net/quic_error.h"

#include <gtest/gtest.h>

namespace {

const QString kHello = QStringLiteral("{\"kind\":\"hello\",\"text\":\"joined\"}");

// A bare endpoint that dials a hub as a talk or phone peer.
struct RawPeer {
    std::unique_ptr<QuicEndpoint> endpoint;
    std::shared_ptr<QuicConnection> connection;
    std::shared_ptr<QuicStream> stream;

    RawPeer(char fill, const TestHub& to, const QByteArray& alpn)
        : endpoint(bindEndpoint(fill)) {
        connection = dialOk(*endpoint, loopbackAddr(*to.hub.endpoint), alpn);
        stream = connection->openStream();
    }
    QString id() const { return z32Encode(endpoint->publicKey()); }
};

// Reads until at least `lines` line feeds have arrived, the stream ends, or a `QuicError` is
// thrown. With `lines` 0 the loop never runs and it returns empty. Other exception types are not
// caught.
QCoro::Task<QByteArray> readUntil(std::shared_ptr<QuicStream> stream, int lines) {
    QByteArray got;
    while (got.count('\n') < lines) {
        std::optional<QByteArray> part;
        try {
            part = co_await stream->read(4096);
        } catch (const QuicError&) {
            break;
        }
        if (!part)
            break;
        got += *part;
    }
    co_return got;
}

// Two acquires share one endpoint with holders at 2. Only the second release closes it, and a
// third release leaves holders at 0 instead of going negative.
TEST(PeerHub, AcquireAndReleaseCountHolders) {
    PeerHub hub;
    EXPECT_EQ(QCoro::waitFor(acquireHub(&hub, seedOf('a'))), "");
    EXPECT_EQ(QCoro::waitFor(acquireHub(&hub, seedOf('a'))), "");
    QuicEndpoint* first = hub.endpoint.get();
    EXPECT_EQ(hub.holders, 2);
    QCoro::waitFor(hub.release());
    EXPECT_TRUE(hub.open);
    EXPECT_EQ(hub.endpoint.get(), first);
    QCoro::waitFor(hub.release());
    EXPECT_FALSE(hub.open);
    EXPECT_FALSE(hub.endpoint);
    EXPECT_FALSE(hub.ownEndpointId);
    QCoro::waitFor(hub.release());
    EXPECT_EQ(hub.holders, 0);
    EXPECT_FALSE(hub.endpoint);
}

// A 32-byte secret yields the device key's endpoint id. A 31-byte one yields some other id, still
// 52 characters long.
TEST(PeerHub, EndpointIdIsTheDeviceKeyOnlyForA32ByteSecret) {
    PeerHub hub;
    QCoro::waitFor(acquireHub(&hub, seedOf('k')));
    EXPECT_EQ(hub.ownEndpointId, DeviceKey::fromSeed(seedOf('k'))->endpointId());
    EXPECT_EQ(hub.ownEndpointId->size(), 52);
    QCoro::waitFor(hub.release());
    QCoro::waitFor(acquireHub(&hub, QByteArray(31, 'k')));
    EXPECT_NE(hub.ownEndpointId, DeviceKey::fromSeed(seedOf('k'))->endpointId());
    EXPECT_EQ(hub.ownEndpointId->size(), 52);
    QCoro::waitFor(hub.release());
}

// A listener registered before binding hears the own address once binding happens. One registered
// after binding hears it at once, and the stop function removes only that listener.
TEST(PeerHub, ListenersHearTheOwnAddressNowAndOnChange) {
    PeerHub hub;
    std::vector<QString> early, late;
    auto stopEarly = hub.listen([&](const QString& id, const QString&) { early.push_back(id); });
    QCoro::waitFor(acquireHub(&hub, seedOf('a')));
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0], hub.ownEndpointId);
    auto stopLate = hub.listen([&](const QString&, const QString& addr) { late.push_back(addr); });
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0], hub.ownAddress);

    hub.endpoint->interfaces = [] { return std::vector<QHostAddress>{QHostAddress("10.1.2.3")}; };
    hub.addressWatch->check();
    EXPECT_EQ(early.size(), 2u);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(NodeAddr::fromText(late[1])->direct.front().host, QHostAddress("10.1.2.3"));
    stopEarly();
    hub.endpoint->interfaces = [] { return std::vector<QHostAddress>{QHostAddress("10.1.2.4")}; };
    hub.addressWatch->check();
    EXPECT_EQ(early.size(), 2u);
    EXPECT_EQ(late.size(), 3u);
    stopLate();
    QCoro::waitFor(hub.release());
}

// Noting `b` as a talk peer makes `a` dial it, and `b`'s first line is the hello frame. A frame
// with one trailing line feed arrives without it, and no blank line follows.
TEST(PeerHub, TalkLinesBothWays) {
    TestHub a('a'), b('b');
    a.hub.noteTalkPeers(peerList({{b.id(), b.addr()}}));
    ASSERT_TRUE(waitUntil([&] { return !b.talk.empty(); }));
    EXPECT_EQ(b.talk[0], std::make_pair(a.id(), kHello));
    b.hub.sendTalkFrame(QStringLiteral("{\"kind\":\"say\",\"text\":\"សួស្តី\"}"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !a.talk.empty(); }));
    EXPECT_EQ(a.talk[0],
              std::make_pair(b.id(), QStringLiteral("{\"kind\":\"say\",\"text\":\"សួស្តី\"}")));
    a.hub.sendTalkFrame(QStringLiteral("{\"n\":2}\n"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return b.talk.size() == 2; }));
    EXPECT_EQ(b.talk[1].second, QStringLiteral("{\"n\":2}"));
}

// Entries: `a` itself, `b` valid, `c` with unparsable text, then `c` with an address whose key is
// `b`'s. Only `b` gets dialed, and no address is kept for `c`.
TEST(PeerHub, DialsEachTalkPeerOnceAndSkipsSelfAndBadAddresses) {
    TestHub a('a');
    auto b = bindEndpoint('b');
    auto c = bindEndpoint('c');
    int toB = 0, toC = 0;
    b->setAcceptHandler([&](std::shared_ptr<QuicConnection>) { ++toB; });
    c->setAcceptHandler([&](std::shared_ptr<QuicConnection>) { ++toC; });
    const QString bId = z32Encode(b->publicKey());
    const QString cId = z32Encode(c->publicKey());
    a.hub.noteTalkPeers(peerList({{a.id(), a.addr()},
                                  {bId, loopbackAddr(*b).text()},
                                  {cId, QStringLiteral("%%not base64%%")},
                                  {cId, loopbackAddr(*b).text()}}));
    ASSERT_TRUE(waitUntil([&] { return toB == 1; }));
    EXPECT_EQ(a.hub.talkDialed, std::set<QString>{bId});
    EXPECT_FALSE(a.hub.talkAddresses.contains(cId));
    // Noting `b` again must not dial it a second time, while `c` with its own correct address is
    // dialed.
    a.hub.noteTalkPeers(peerList({{bId, loopbackAddr(*b).text()}}));
    a.hub.noteTalkPeers(peerList({{bId, loopbackAddr(*b).text()}, {cId, loopbackAddr(*c).text()}}));
    ASSERT_TRUE(waitUntil([&] { return toC == 1; }));
    EXPECT_EQ(toB, 1);
    a.hub.noteTalkPeers(Json::object());
}

// The port leads to an endpoint with a different key, so the dial fails. `talkDialed` must then
// drop `b` so that a later note can dial again.
TEST(PeerHub, AFailedDialIsForgottenSoALaterNoteRetries) {
    TestHub a('a');
    auto b = bindEndpoint('b');
    auto impostor = bindEndpoint('x');
    NodeAddr wrong = loopbackAddr(*b);
    wrong.direct.front().port = impostor->port();
    const QString bId = z32Encode(b->publicKey());
    a.hub.noteTalkPeers(peerList({{bId, wrong.text()}}));
    EXPECT_TRUE(a.hub.talkDialed.count(bId));
    ASSERT_TRUE(waitUntil([&] { return a.hub.talkDialed.empty(); }));
    int accepted = 0;
    b->setAcceptHandler([&](std::shared_ptr<QuicConnection>) { ++accepted; });
    a.hub.noteTalkPeers(peerList({{bId, loopbackAddr(*b).text()}}));
    ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
}

// The first write holds one line, an empty line and half a line. The empty line yields no frame,
// and the half line waits until the second write completes it.
TEST(PeerHub, FramesLinesAcrossReads) {
    TestHub hub('h');
    RawPeer peer('p', hub, kTalk);
    peer.stream->write("{\"a\":1}\n\n{\"b\":");
    ASSERT_TRUE(waitUntil([&] { return hub.talk.size() == 1; }));
    peer.stream->write("2}\n{\"c\":3}\n");
    ASSERT_TRUE(waitUntil([&] { return hub.talk.size() == 3; }));
    EXPECT_EQ(hub.talk[0], std::make_pair(peer.id(), QStringLiteral("{\"a\":1}")));
    EXPECT_EQ(hub.talk[1].second, QStringLiteral("{\"b\":2}"));
    EXPECT_EQ(hub.talk[2].second, QStringLiteral("{\"c\":3}"));
}

// The excepted peer `p` misses "abc" and gets only "def". `q` gets both, each ending in exactly
// one line feed.
TEST(PeerHub, SendsFramesWithOneLineFeedAndHonoursExcept) {
    TestHub hub('h');
    RawPeer p('p', hub, kTalk), q('q', hub, kTalk);
    p.stream->write("{}\n");
    q.stream->write("{}\n");
    ASSERT_TRUE(waitUntil([&] { return hub.talk.size() == 2; }));
    hub.hub.sendTalkFrame(QStringLiteral("abc"), p.id());
    hub.hub.sendTalkFrame(QStringLiteral("def\n"), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(readUntil(q.stream, 2)), QByteArray("abc\ndef\n"));
    EXPECT_EQ(QCoro::waitFor(readUntil(p.stream, 1)), QByteArray("def\n"));
}

// Invalid UTF-8 and a line longer than `kMaxLineBytes` each end their own reader, so the lines
// after them are never delivered. The hub stays open, and the good peer keeps sending and
// receiving.
TEST(PeerHub, BadLinesEndOnlyTheirOwnReader) {
    TestHub hub('h');
    RawPeer bad('b', hub, kTalk);
    RawPeer endless('e', hub, kTalk);
    bad.stream->write("{\"ok\":1}\n\xff\xfe\n{\"after\":1}\n");
    QByteArray flood(PeerHub::kMaxLineBytes + 10, 'x');
    endless.stream->write(flood);
    endless.stream->write("\n{\"after\":2}\n");
    RawPeer good('g', hub, kTalk);
    good.stream->write("{\"good\":1}\n");
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(hub.talk.begin(), hub.talk.end(),
                             [&](const auto& e) { return e.first == good.id(); }) == 1;
    }));
    QCoro::waitFor(readUntil(good.stream, 0));
    for (const auto& [peer, line] : hub.talk)
        EXPECT_FALSE(line.contains(QStringLiteral("after"))) << line.toStdString();
    EXPECT_TRUE(hub.hub.open);
    // The hub hangs up on both, and only on them.
    ASSERT_TRUE(
        waitUntil([&] { return !bad.connection->isOpen() && !endless.connection->isOpen(); }));
    EXPECT_FALSE(hub.hub.talkWriters.count(bad.id()));
    EXPECT_FALSE(hub.hub.talkWriters.count(endless.id()));
    EXPECT_TRUE(good.connection->isOpen());
    hub.hub.sendTalkFrame(QStringLiteral("{\"still\":1}"), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(readUntil(good.stream, 1)), QByteArray("{\"still\":1}\n"));
}

// A second connect reuses the open connection and ignores the new, garbage address. The 163-byte
// voice payload travels as audio both ways. Dropping an unknown id does nothing, while dropping
// `b` closes its connection.
TEST(PeerHub, PhoneLinesDatagramsReuseAndDrop) {
    TestHub a('a'), b('b');
    EXPECT_EQ(QCoro::waitFor(connectPhoneOf(&a.hub, b.id(), b.addr())), "");
    const auto connection = a.hub.phoneConnections.at(b.id());
    EXPECT_EQ(QCoro::waitFor(connectPhoneOf(&a.hub, b.id(), QStringLiteral("garbage"))), "");
    EXPECT_EQ(a.hub.phoneConnections.at(b.id()), connection);

    a.hub.sendPhone(b.id(), QStringLiteral("{\"op\":\"invite\"}"));
    ASSERT_TRUE(waitUntil([&] { return !b.phone.empty(); }));
    EXPECT_EQ(b.phone[0], std::make_pair(a.id(), QStringLiteral("{\"op\":\"invite\"}")));
    b.hub.sendPhone(a.id(), QStringLiteral("{\"op\":\"accept\"}"));
    ASSERT_TRUE(waitUntil([&] { return !a.phone.empty(); }));
    EXPECT_EQ(a.phone[0].second, QStringLiteral("{\"op\":\"accept\"}"));

    const QByteArray voice(163, '\x55');
    a.hub.sendPhoneAudio(b.id(), voice);
    ASSERT_TRUE(waitUntil([&] { return !b.audio.empty(); }));
    EXPECT_EQ(b.audio[0], std::make_pair(a.id(), voice));
    b.hub.sendPhoneAudio(a.id(), voice);
    ASSERT_TRUE(waitUntil([&] { return !a.audio.empty(); }));

    a.hub.dropPhone(QStringLiteral("unknown"));
    a.hub.dropPhone(b.id());
    EXPECT_FALSE(a.hub.phoneConnections.count(b.id()));
    EXPECT_FALSE(a.hub.phoneWriters.count(b.id()));
    EXPECT_FALSE(connection->isOpen());
}

// The 24 KiB note cannot all be sent at once, so the drop happens while data is still queued. The
// test requires that the note and the hangup still arrive in order.
TEST(PeerHub, ALineSentJustBeforeTheDropStillArrives) {
    TestHub a('a'), b('b');
    ASSERT_EQ(QCoro::waitFor(connectPhoneOf(&a.hub, b.id(), b.addr())), "");
    a.hub.sendPhone(b.id(), QStringLiteral("{\"op\":\"invite\"}"));
    ASSERT_TRUE(waitUntil([&] { return !b.phone.empty(); }));
    // More than one flight: pacing and the congestion window hold most of it back.
    const QString note = QStringLiteral("{\"op\":\"note\",\"text\":\"%1\"}")
                             .arg(QString(24 * 1024, QLatin1Char('n')));
    a.hub.sendPhone(b.id(), note);
    a.hub.sendPhone(b.id(), QStringLiteral("{\"op\":\"hangup\"}"));
    a.hub.dropPhone(b.id());
    ASSERT_TRUE(waitUntil([&] { return b.phone.size() == 3; }));
    EXPECT_EQ(b.phone[1].second, note);
    EXPECT_EQ(b.phone[2], std::make_pair(a.id(), QStringLiteral("{\"op\":\"hangup\"}")));
}

// An unbound hub answers "down". An address whose key differs from the id gives "bad address", and
// unparsable text gives some nonempty error.
TEST(PeerHub, PhoneNeedsABoundHubAndAMatchingAddress) {
    PeerHub idle;
    EXPECT_EQ(QCoro::waitFor(connectPhoneOf(&idle, QStringLiteral("peer"), QString())), "down");
    TestHub a('a'), b('b'), c('c');
    EXPECT_EQ(QCoro::waitFor(connectPhoneOf(&a.hub, c.id(), b.addr())), "bad address");
    EXPECT_FALSE(QCoro::waitFor(connectPhoneOf(&a.hub, b.id(), QStringLiteral("@@"))).empty());
}

// After release, the writers are cleared and every send returns without touching the missing
// endpoint.
TEST(PeerHub, AfterShutdownPhoneSendsDoNothing) {
    TestHub b('b');
    PeerHub a;
    QCoro::waitFor(acquireHub(&a, seedOf('a')));
    EXPECT_EQ(QCoro::waitFor(connectPhoneOf(&a, b.id(), b.addr())), "");
    QCoro::waitFor(a.release());
    EXPECT_TRUE(a.phoneWriters.empty());
    a.sendPhone(b.id(), QStringLiteral("{}"));
    a.sendPhoneAudio(b.id(), QByteArray(163, 'x'));
    a.sendTalkFrame(QStringLiteral("{}"), std::nullopt);
    EXPECT_FALSE(a.endpoint);
}

} // namespace
