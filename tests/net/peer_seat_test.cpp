/*
 * Tests `NativePeerSeat` as a per-room handle on a `PeerHub`. `start` acquires the hub and
 * registers a frame handler and an address listener, and `close` undoes both. Several seats on one
 * hub share it, and the hub shuts down only when the last seat closes. Each seat dials only the
 * peers it notes and sends frames only to them. Frames arriving from any peer of the hub reach
 * every seat's handler.
 */
#include "hub_fixture.h"

#include "net/peer_seat_io.h"

#include <gtest/gtest.h>

namespace {

// Both seats use seed 's' on the same hub, so the second start adds a holder and not a new
// endpoint. A second `close` on the same seat must not release again, which keeps holders at 1.
TEST(NativePeerSeat, SeatsShareTheHubAndTheLastCloseShutsItDown) {
    PeerHub hub;
    NativePeerSeat first(hub), second(hub);
    std::vector<QString> ids;
    std::vector<std::pair<QString, QString>> frames;
    QCoro::waitFor(first.start(
        [&](const QString& peer, const QString& line) { frames.emplace_back(peer, line); },
        [&](const QString& id, const QString&) { ids.push_back(id); }, seedOf('s')));
    EXPECT_TRUE(first.linked);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], hub.ownEndpointId);
    QCoro::waitFor(second.start(
        {}, [&](const QString& id, const QString&) { ids.push_back(id); }, seedOf('s')));
    EXPECT_EQ(hub.holders, 2);
    EXPECT_EQ(ids.size(), 2u);

    QCoro::waitFor(first.close());
    EXPECT_FALSE(first.linked);
    EXPECT_TRUE(hub.open);
    EXPECT_EQ(hub.talkFrameHandlers.size(), 1u);
    QCoro::waitFor(first.close());
    EXPECT_EQ(hub.holders, 1);
    QCoro::waitFor(second.close());
    EXPECT_FALSE(hub.open);
    EXPECT_EQ(hub.holders, 0);
    EXPECT_TRUE(hub.addressListeners.empty());
    EXPECT_TRUE(hub.talkFrameHandlers.empty());
}

// `atB` reaches 2 because the first frame `b` gets is `a`'s hello on dialing, and the second is
// the say frame.
TEST(NativePeerSeat, FramesFlowBetweenTwoSeats) {
    PeerHub hubA, hubB;
    NativePeerSeat a(hubA), b(hubB);
    std::vector<std::pair<QString, QString>> atB;
    QCoro::waitFor(a.start(
        {}, [](const QString&, const QString&) {}, seedOf('a')));
    QCoro::waitFor(
        b.start([&](const QString& peer, const QString& line) { atB.emplace_back(peer, line); },
                [](const QString&, const QString&) {}, seedOf('b')));
    a.notePeers(peerList({{*hubB.ownEndpointId, loopbackAddr(*hubB.endpoint).text()}}));
    ASSERT_TRUE(waitUntil([&] { return hubA.talkWriters.size() == 1; }));
    a.sendFrame(QStringLiteral("{\"kind\":\"say\"}"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return atB.size() == 2; }));
    EXPECT_EQ(atB[1], std::make_pair(*hubA.ownEndpointId, QStringLiteral("{\"kind\":\"say\"}")));
    QCoro::waitFor(a.close());
    QCoro::waitFor(b.close());
}

// Two seats share one device hub. `x` notes only `p` and `y` notes only `q`, so each room's frame
// reaches only its own peer. A frame from `p` is nevertheless delivered identically to both rooms.
TEST(NativePeerSeat, ARoomsFramesGoOnlyToItsPeersAndEveryRoomHearsTheMesh) {
    PeerHub device;
    NativePeerSeat x(device), y(device);
    std::vector<QString> heardInX, heardInY;
    QCoro::waitFor(x.start([&](const QString&, const QString& line) { heardInX.push_back(line); },
                           [](const QString&, const QString&) {}, seedOf('d')));
    QCoro::waitFor(y.start([&](const QString&, const QString& line) { heardInY.push_back(line); },
                           [](const QString&, const QString&) {}, seedOf('d')));
    TestHub p('p'), q('q');
    x.notePeers(peerList({{p.id(), p.addr()}}));
    y.notePeers(peerList({{q.id(), q.addr()}}));
    ASSERT_TRUE(waitUntil([&] { return !p.talk.empty() && !q.talk.empty(); }));

    x.sendFrame(QStringLiteral("{\"topic\":\"x\"}"), std::nullopt);
    y.sendFrame(QStringLiteral("{\"topic\":\"y\"}"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return p.talk.size() == 2 && q.talk.size() == 2; }));
    EXPECT_EQ(p.talk[1].second, QStringLiteral("{\"topic\":\"x\"}"));
    EXPECT_EQ(q.talk[1].second, QStringLiteral("{\"topic\":\"y\"}"));

    p.hub.sendTalkFrame(QStringLiteral("{\"from\":\"p\"}"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !heardInX.empty() && !heardInY.empty(); }));
    EXPECT_EQ(heardInX, heardInY);
    QCoro::waitFor(x.close());
    QCoro::waitFor(y.close());
}

} // namespace
