/*
 * Exercises TalkSwarm gossip and the SwarmMessage frame format through unit tests. A SwarmWire
 * collects what the swarm hands to each named link, so a test can see which link got a frame after
 * broadcast, receive or a hello reply. Each test makes its own swarm named me in the shared room,
 * attaches a wire, may fill the peer table with _merge, and then drives receive or broadcast. The
 * assertions pin member order, lenient decoding, duplicate dropping, forwarding away from the
 * arrival link, peer table limits and seen-list size.
 */
#include "talk/talk_swarm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Topic every test swarm and every helper frame uses; receive ignores a frame with any other
// topic, as FramesThatDoNotCount shows.
const QString kRoom = QStringLiteral("front");

// What each link of a swarm was handed, by link name.
struct SwarmWire {
    // Frames the swarm sent on the mesh and relay links, kept in send order so tests can compare
    // whole lists.
    QStringList mesh;
    QStringList relay;

    // Registers one sink per link name. The lambdas capture this, so the wire must outlive any
    // swarm call that sends.
    void attach(TalkSwarm& swarm) {
        swarm.link(QStringLiteral("mesh"), [this](const QString& f) { mesh.append(f); });
        swarm.link(QStringLiteral("relay"), [this](const QString& f) { relay.append(f); });
    }
};

// Builds a peer whose id and address share the number n, so 3 gives peer3 at addr3 and lists can
// be compared by range.
SwarmPeer peerNo(int n) {
    return {QStringLiteral("peer%1").arg(n), QStringLiteral("addr%1").arg(n)};
}

// Returns count consecutive peers starting at first, so peersFrom(6, 8) is peer6 through peer13; a
// count of zero gives an empty list.
QList<SwarmPeer> peersFrom(int first, int count) {
    QList<SwarmPeer> out;
    for (int n = first; n < first + count; ++n)
        out.append(peerNo(n));
    return out;
}

// Encodes a frame for the shared room as another node would send it, with text joined for hello
// and hi otherwise. The default sender is other, so the frame is not mistaken for the local node
// me, and the default id is empty.
QString frameOf(const QString& kind, const QList<SwarmPeer>& peers, const QString& id = {},
                const QString& from = QStringLiteral("other")) {
    SwarmMessage m;
    m.topic = kRoom;
    m.kind = kind;
    m.text = kind == QLatin1String("hello") ? QStringLiteral("joined") : QStringLiteral("hi");
    m.from = from;
    m.id = id;
    m.peers = peers;
    return m.encode();
}

// Writes n in hex, zero-padded to 32 digits, which is the shape of the ids broadcast makes;
// chatId(26) is thirty zeros followed by 1a.
QString chatId(int n) {
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

// Encoding always writes topic, kind, text and from, and adds the remaining members only when they
// are set.
TEST(SwarmFrame, EncodingOrderAndOptionalMembers) {
    SwarmMessage m;
    m.topic = kRoom;
    m.kind = QStringLiteral("hello");
    m.text = QStringLiteral("joined");
    m.from = QStringLiteral("local");
    EXPECT_EQ(m.encode(),
              QStringLiteral(R"({"topic":"front","kind":"hello","text":"joined","from":"local"})"));
    // Once set, id, name, who and peers follow in that order, and each peer is an object with id
    // before addr. Decoding and re-encoding gives back the same string.
    m.id = QStringLiteral("ab");
    m.name = QStringLiteral("Ana");
    m.who = QStringLiteral("w");
    m.peers = {peerNo(1)};
    EXPECT_EQ(m.encode(),
              QStringLiteral(R"({"topic":"front","kind":"hello","text":"joined","from":"local",)"
                             R"("id":"ab","name":"Ana","who":"w",)"
                             R"("peers":[{"id":"peer1","addr":"addr1"}]})"));
    EXPECT_EQ(SwarmMessage::decode(m.encode())->encode(), m.encode());
}

TEST(SwarmFrame, DecodingIsLenient) {
    // A JSON array and malformed text both decode to nothing.
    EXPECT_FALSE(SwarmMessage::decode(QStringLiteral("[1]")));
    EXPECT_FALSE(SwarmMessage::decode(QStringLiteral("{")));
    // A numeric text is kept as its string form. The non-object peer is dropped, and a peer with a
    // numeric id and no addr is kept with the id as text and an empty address.
    const auto m = SwarmMessage::decode(
        QStringLiteral(R"({"kind":"text","text":5,"peers":[1,{"id":"a","addr":"b"},{"id":2}]})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->topic, QString());
    EXPECT_EQ(m->text, QStringLiteral("5"));
    // chat() holds for kind text even though the topic and id are empty.
    EXPECT_TRUE(m->chat());
    ASSERT_EQ(m->peers.size(), 2);
    EXPECT_EQ(m->peers[0], (SwarmPeer{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(m->peers[1], (SwarmPeer{QStringLiteral("2"), QString()}));
    // A peers member that is not an array leaves the list empty instead of failing the decode.
    EXPECT_TRUE(SwarmMessage::decode(QStringLiteral(R"({"peers":"x"})"))->peers.isEmpty());
}

TEST(SwarmGossip, BroadcastNumbersAndSendsOnEveryLink) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    SwarmWire wire;
    wire.attach(swarm);
    // broadcast collapses inner whitespace and trims both text and name. It cuts who to its first
    // 16 characters and gives the message a 32-digit lowercase hex id.
    const auto sent =
        swarm.broadcast(QStringLiteral("text"), QStringLiteral("  Ana \n B "),
                        QStringLiteral(" hi  there "), QStringLiteral("0123456789abcdefXX"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(sent->id).hasMatch());
    EXPECT_EQ(sent->text, QStringLiteral("hi there"));
    EXPECT_EQ(sent->name, QStringLiteral("Ana B"));
    EXPECT_EQ(sent->who, QStringLiteral("0123456789abcdef"));
    // The same encoded frame goes out on every attached link.
    EXPECT_EQ(wire.mesh, QStringList{sent->encode()});
    EXPECT_EQ(wire.relay, QStringList{sent->encode()});
    // Its own id comes back as already seen.
    EXPECT_FALSE(swarm.receive(QStringLiteral("mesh"), sent->encode()).message);

    // Empty name and who are accepted, and each broadcast gets a new id.
    const auto second = swarm.broadcast(QStringLiteral("text"), {}, QStringLiteral("hi there"), {});
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, sent->id);
}

TEST(SwarmGossip, BroadcastRefusesBlankTextAndOtherKinds) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    SwarmWire wire;
    wire.attach(swarm);
    // Whitespace-only text and the hello kind both yield no message, and nothing is sent on either
    // link.
    EXPECT_FALSE(swarm.broadcast(QStringLiteral("text"), {}, QStringLiteral("   \n "), {}));
    EXPECT_FALSE(swarm.broadcast(QStringLiteral("hello"), {}, QStringLiteral("joined"), {}));
    EXPECT_TRUE(wire.mesh.isEmpty());
    EXPECT_TRUE(wire.relay.isEmpty());
}

TEST(SwarmGossip, ChatFrameIsTakenOnceAndForwardedAwayFromItsLink) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    SwarmWire wire;
    wire.attach(swarm);
    // A chat frame arriving on relay is returned and passed on to mesh only, never echoed back to
    // relay.
    const QString fromRelay = frameOf(QStringLiteral("text"), {}, chatId(1));
    const auto first = swarm.receive(QStringLiteral("relay"), fromRelay);
    ASSERT_TRUE(first.message);
    EXPECT_EQ(first.message->id, chatId(1));
    EXPECT_EQ(wire.mesh, QStringList{fromRelay});
    EXPECT_TRUE(wire.relay.isEmpty());
    // The same id arriving again on another link is dropped and not forwarded.
    EXPECT_FALSE(swarm.receive(QStringLiteral("mesh"), fromRelay).message);
    EXPECT_EQ(wire.mesh.size(), 1);
    EXPECT_TRUE(wire.relay.isEmpty());

    // A price frame also counts as a message; arriving on mesh, it is forwarded only to relay.
    const QString fromMesh = frameOf(QStringLiteral("price"), {}, chatId(2));
    EXPECT_TRUE(swarm.receive(QStringLiteral("mesh"), fromMesh).message);
    EXPECT_EQ(wire.relay, QStringList{fromMesh});
    EXPECT_EQ(wire.mesh.size(), 1);
}

TEST(SwarmGossip, FramesThatDoNotCount) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    SwarmWire wire;
    wire.attach(swarm);
    SwarmMessage other;
    other.topic = QStringLiteral("shop_1");
    other.kind = QStringLiteral("text");
    other.text = QStringLiteral("hi");
    other.from = QStringLiteral("x");
    other.id = chatId(9);
    // Each of these is refused and not forwarded: a frame from me, a chat frame without an id, the
    // kind sticker, a frame for another topic, and text that is not JSON.
    for (const QString& frame :
         {frameOf(QStringLiteral("text"), {}, chatId(3), QStringLiteral("me")),
          frameOf(QStringLiteral("text"), {}, QString()),
          frameOf(QStringLiteral("sticker"), {}, chatId(4)), other.encode(),
          QStringLiteral("not json")})
        EXPECT_FALSE(swarm.receive(QStringLiteral("mesh"), frame).message) << frame.toStdString();
    EXPECT_TRUE(wire.relay.isEmpty());
}

TEST(SwarmGossip, HelloIsAnsweredWithUnlistedPeersInTableOrder) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    SwarmWire wire;
    wire.attach(swarm);
    swarm._merge(peersFrom(1, 25));
    // The hello lists peer1 to peer5, all already known, so no new peers and no message are
    // reported.
    const auto effect =
        swarm.receive(QStringLiteral("mesh"), frameOf(QStringLiteral("hello"), peersFrom(1, 5)));
    EXPECT_TRUE(effect.peers.isEmpty());
    EXPECT_FALSE(effect.message);
    EXPECT_TRUE(wire.relay.isEmpty());
    // The answer goes back only on the link the hello came in on.
    ASSERT_EQ(wire.mesh.size(), 1);
    const auto reply = SwarmMessage::decode(wire.mesh[0]);
    EXPECT_EQ(reply->kind, QStringLiteral("peers"));
    EXPECT_EQ(reply->text, QStringLiteral("peers"));
    EXPECT_EQ(reply->from, QStringLiteral("me"));
    EXPECT_TRUE(reply->id.isEmpty());
    // The reply skips peers the hello already listed and takes the next ones in table order, up to
    // eight, so it holds peer6 through peer13.
    EXPECT_EQ(reply->peers, peersFrom(6, 8));

    // A hello that already lists every known peer gets no reply, so nothing is sent on relay.
    swarm.receive(QStringLiteral("relay"), frameOf(QStringLiteral("hello"), peersFrom(1, 25)));
    EXPECT_TRUE(wire.relay.isEmpty());
}

TEST(SwarmGossip, PeersFrameIsMergedAndNeverAnswered) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    SwarmWire wire;
    wire.attach(swarm);
    swarm._merge(peersFrom(1, 3));
    const auto effect =
        swarm.receive(QStringLiteral("mesh"), frameOf(QStringLiteral("peers"), peersFrom(3, 2)));
    // peer3 is already known, so only peer4 is new. A peers frame gets no reply, and the table
    // grows to four.
    EXPECT_EQ(effect.peers, QList<SwarmPeer>{peerNo(4)});
    EXPECT_TRUE(wire.mesh.isEmpty());
    EXPECT_EQ(swarm.peerTable().size(), 4u);
}

TEST(SwarmGossip, HelloCarriesTheFirstEightPeers) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    swarm.name = QStringLiteral("Ana");
    swarm._merge(peersFrom(1, 10));
    const auto hello = SwarmMessage::decode(swarm.hello());
    EXPECT_EQ(hello->kind, QStringLiteral("hello"));
    EXPECT_EQ(hello->text, QStringLiteral("joined"));
    EXPECT_EQ(hello->name, QStringLiteral("Ana"));
    // hello() carries the swarm's name and the first eight of the ten known peers in table order.
    EXPECT_EQ(hello->peers, peersFrom(1, 8));
}

TEST(SwarmGossip, PeerTableStopsAtThirtyTwo) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    // _merge of 40 peers accepts only 32 and returns just those.
    EXPECT_EQ(swarm._merge(peersFrom(1, 40)).size(), 32);
    // Once the table is full, peers from a hello are neither added nor reported.
    const auto effect =
        swarm.receive(QStringLiteral("mesh"), frameOf(QStringLiteral("hello"), peersFrom(50, 3)));
    EXPECT_TRUE(effect.peers.isEmpty());
    EXPECT_EQ(swarm.peerTable().size(), 32u);
}

TEST(SwarmGossip, PeerChecks) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    // Each is rejected: an id over 80 characters, an empty address, an address over 4000
    // characters, an empty id, and the local node's own id.
    const QList<SwarmPeer> bad = {{QString(81, QLatin1Char('p')), QStringLiteral("a")},
                                  {QStringLiteral("p1"), QString()},
                                  {QStringLiteral("p2"), QString(4001, QLatin1Char('a'))},
                                  {QString(), QStringLiteral("a")},
                                  {QStringLiteral("me"), QStringLiteral("a")}};
    EXPECT_TRUE(swarm._merge(bad).isEmpty());
    // Limits are inclusive, so an 80-character id with a 4000-character address is accepted. A
    // later entry with the same id does not replace the first address.
    const QList<SwarmPeer> edge = {{QString(80, QLatin1Char('p')), QString(4000, QLatin1Char('a'))},
                                   {QString(80, QLatin1Char('p')), QStringLiteral("newer")}};
    EXPECT_EQ(swarm._merge(edge), QList<SwarmPeer>{edge[0]});
    EXPECT_EQ(*swarm.peerTable().find(edge[0].id), edge[0].addr);
}

TEST(SwarmGossip, SeenListForgetsTheOldestAfterFiveHundred) {
    TalkSwarm swarm(QStringLiteral("me"), kRoom);
    // 501 distinct ids are all taken, one more than the seen list holds.
    for (int n = 1; n <= 501; ++n)
        ASSERT_TRUE(
            swarm.receive(QStringLiteral("mesh"), frameOf(QStringLiteral("text"), {}, chatId(n)))
                .message);
    // The newest id is still remembered and is refused again.
    EXPECT_FALSE(
        swarm.receive(QStringLiteral("mesh"), frameOf(QStringLiteral("text"), {}, chatId(501)))
            .message);
    // The oldest id has been forgotten, so it is taken again as new.
    EXPECT_TRUE(
        swarm.receive(QStringLiteral("mesh"), frameOf(QStringLiteral("text"), {}, chatId(1)))
            .message);
    // _remember refuses an empty id.
    EXPECT_FALSE(swarm._remember(QString()));
}

} // namespace
