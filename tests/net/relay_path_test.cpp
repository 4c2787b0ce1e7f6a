/*
 * Tests the relay path against a real relay service started for each test on loopback. Relayed
 * wraps an endpoint limited to loopback interfaces with short probe and retry intervals; it keeps
 * every accepted connection and logs each path report with its relayed flag, in order. The tests
 * dial by relay alone and watch the connection go direct, dial with both a direct address and a
 * relay, stop and restart the service under a live connection, and let a PeerHub reach a TestHub
 * known only by its relay.
 */
#include "hub_fixture.h"
#include "relay_service.h"

#include "net/path_names.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// An endpoint on loopback whose home relay is the running service; it
// records, per connection, whether each path it reported ran through a relay.
struct Relayed {
    std::unique_ptr<QuicEndpoint> endpoint;
    std::vector<std::shared_ptr<QuicConnection>> accepted;
    // Holds one entry per path report, in arrival order; the pointer only identifies the
    // connection and is never dereferenced.
    std::vector<std::pair<QuicConnection*, bool>> paths;

    Relayed(char fill, const RelayService& service)
        : endpoint(bindEndpoint(fill)) {
        // Assigns the function loopbackOnly, so the endpoint's interface list holds the loopback
        // address alone.
        endpoint->interfaces = loopbackOnly;
        endpoint->punch.every = 20ms;
        endpoint->setAcceptHandler(
            [this](std::shared_ptr<QuicConnection> c) { accepted.push_back(std::move(c)); });
        endpoint->setPathHandler([this](const std::shared_ptr<QuicConnection>& c) {
            paths.emplace_back(c.get(), c->relayed());
        });
        endpoint->relayRetryFirst = 20ms;
        endpoint->relayRetryMax = 100ms;
        endpoint->setRelay(service.relayUrl());
    }
    bool ready() {
        return waitUntil([&] { return endpoint->relayReady() && endpoint->relays()->seen(); });
    }
    // The address a peer reaches it by through the relay alone.
    NodeAddr relayOnly() const {
        NodeAddr addr = endpoint->nodeAddr();
        // Clearing the direct addresses leaves the key and relay URL, so a dial has only the relay
        // to go through.
        addr.direct.clear();
        return addr;
    }
    // Gives the relayed flags of one connection in report order; {true, false} means it started on
    // the relay and then went direct.
    std::vector<bool> pathsOf(const QuicConnection* c) const {
        std::vector<bool> out;
        for (const auto& [connection, relayed] : paths)
            if (connection == c)
                out.push_back(relayed);
        return out;
    }
};

TEST(RelayPath, ARelayedDialMovesToADirectPathOnceProbesAreAnswered) {
    RelayService service;
    Relayed a('a', service), b('b', service);
    ASSERT_TRUE(a.ready() && b.ready());
    const NodeAddr addr = b.relayOnly();
    EXPECT_EQ(addr.relayUrl, service.relayUrl().toString());

    auto conn = dialOk(*a.endpoint, addr, kTalk);
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->remoteId(), b.endpoint->publicKey());
    auto out = conn->openStream();
    out->write("through the relay\n");
    ASSERT_TRUE(waitUntil([&] { return !b.accepted.empty(); }));
    auto in = QCoro::waitFor(acceptOne(b.accepted.front()));
    ASSERT_TRUE(in);
    EXPECT_EQ(QCoro::waitFor(readLine(in)), QByteArray("through the relay\n"));

    const auto bConn = b.accepted.front();
    // Once probes are answered, both ends leave the relay and a's remote becomes b's loopback
    // port.
    ASSERT_TRUE(waitUntil([&] { return !conn->relayed() && !bConn->relayed(); }));
    EXPECT_EQ(conn->remote(),
              (SocketAddr{QHostAddress(QHostAddress::LocalHost), b.endpoint->port()}));
    EXPECT_TRUE(path_names::isStandIn(*conn->relayPath()));
    in->write("and back directly\n");
    EXPECT_EQ(QCoro::waitFor(readLine(out)), QByteArray("and back directly\n"));
    // Each side must report exactly two paths, relayed first and direct second.
    ASSERT_TRUE(waitUntil([&] { return a.pathsOf(conn.get()).size() == 2; }));
    EXPECT_EQ(a.pathsOf(conn.get()), (std::vector<bool>{true, false}));
    ASSERT_TRUE(waitUntil([&] { return b.pathsOf(bConn.get()).size() == 2; }));
    EXPECT_EQ(b.pathsOf(bConn.get()), (std::vector<bool>{true, false}));
}

TEST(RelayPath, ADirectAddressWinsTheRaceAndTheRelayStaysTheFallback) {
    RelayService service;
    Relayed a('a', service), b('b', service);
    ASSERT_TRUE(a.ready() && b.ready());
    NodeAddr addr = loopbackAddr(*b.endpoint);
    addr.relayUrl = service.relayUrl().toString();
    auto conn = dialOk(*a.endpoint, addr, kPhone);
    ASSERT_TRUE(conn);
    // Given a direct address, the connection starts direct while a relay path stays set as
    // fallback, and the only path reported is the direct one.
    EXPECT_FALSE(conn->relayed());
    ASSERT_TRUE(conn->relayPath());
    ASSERT_TRUE(waitUntil([&] { return b.accepted.size() == 1; }));
    EXPECT_EQ(a.pathsOf(conn.get()), (std::vector<bool>{false}));
}

TEST(RelayPath, ALostRelayIsDialledAgainWhileDirectPathsCarryOn) {
    RelayService service;
    Relayed a('a', service), b('b', service);
    ASSERT_TRUE(a.ready() && b.ready());
    auto conn = dialOk(*a.endpoint, loopbackAddr(*b.endpoint), kTalk);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(waitUntil([&] { return b.accepted.size() == 1; }));
    auto out = conn->openStream();

    // Stopping the service kills its process; the line written afterwards must still arrive over
    // the direct path.
    service.stop();
    ASSERT_TRUE(waitUntil([&] { return !a.endpoint->relayReady(); }));
    out->write("the relay is gone\n");
    auto in = QCoro::waitFor(acceptOne(b.accepted.front()));
    ASSERT_TRUE(in);
    EXPECT_EQ(QCoro::waitFor(readLine(in)), QByteArray("the relay is gone\n"));

    // start() reuses the port picked in the constructor, so the same relay URL works again and the
    // endpoint's retries reconnect while the connection stays open.
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(waitUntil([&] { return a.endpoint->relayReady(); }));
    EXPECT_TRUE(conn->isOpen());
}

TEST(RelayPath, AHubNamesItsRelayAndReachesAPeerThroughIt) {
    RelayService service;
    TestHub b('b');
    PeerHub a;
    a.relayUrl = service.relayUrl();
    a.interfaces = loopbackOnly;
    std::vector<bool> paths;
    // Records only talk-protocol path reports, as their relayed flag.
    a.pathHandler = [&](const QString&, const QByteArray& alpn, bool relayed) {
        if (alpn == PeerHub::talkAlpn)
            paths.push_back(relayed);
    };
    // acquireHub returns an empty string on success.
    ASSERT_EQ(QCoro::waitFor(acquireHub(&a, seedOf('a'))), "");
    EXPECT_EQ(NodeAddr::fromText(*a.ownAddress)->relayUrl, service.relayUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return a.endpoint->relayReady(); }));

    // b joins the relay too, and a knows b by its relay alone.
    b.hub.endpoint->interfaces = loopbackOnly;
    b.hub.endpoint->setRelay(service.relayUrl());
    ASSERT_TRUE(waitUntil([&] { return b.hub.endpoint->relayReady(); }));
    NodeAddr viaRelay = b.hub.endpoint->nodeAddr();
    viaRelay.direct.clear();
    // a learns b only by its relay address, so the first recorded talk path must be relayed.
    a.noteTalkPeers(peerList({{b.id(), viaRelay.text()}}));
    ASSERT_TRUE(waitUntil([&] { return !b.talk.empty(); }));
    EXPECT_EQ(b.talk[0].first, *a.ownEndpointId);
    ASSERT_FALSE(paths.empty());
    EXPECT_TRUE(paths.front());
    QCoro::waitFor(a.release());
}

} // namespace
