/*
 * Tests TalkRoom against RoomRelay, a local WebSocket service, and RoomSeat, which records what
 * the room hands its peer seat. RoomTest points the state's API at the relay; make and open build
 * a room with short rejoin delays, and deliver sends one relay message and waits for the room's
 * changed signal. The tests cover the join and hello sent on open and the welcome, entry,
 * presence, member and gone messages. They also cover the face setting without a relay, mesh
 * frames from the seat, losing and regaining the relay, hostile input, the size limit on relay
 * messages, and closing a room while its join is still under way.
 */
#include "model/state.h"
#include "talk/room_relay.h"
#include "talk/talk.h"
#include "talk/talk_room.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Sender tags for peers other than this device, in the same form as state.who().
const QString kOther = QStringLiteral("aaaaaaaaaaaaaaaa");
const QString kStranger = QStringLiteral("bbbbbbbbbbbbbbbb");
// The fare key that setFare and askFor share, which the price lines in the welcome act on.
const QString kFare = QStringLiteral("ride:pp:tuk");
// Every chained line uses this fixed time, so the lines built do not depend on the clock.
const QDateTime kAt(QDate(2026, 1, 5), QTime(9, 3, 7, 45), Qt::UTC);

// Builds a JSON object from key and value pairs; a repeated key keeps its last value.
Json obj(std::initializer_list<std::pair<const char*, Json>> members) {
    Json out = Json::object();
    for (const auto& [key, value] : members)
        out[key] = value;
    return out;
}

// Relay lines of a room, chained, each with its kind, text and sender tag.
std::vector<TalkLine> chained(const QString& room,
                              const std::vector<std::tuple<QString, QString, QString>>& said) {
    // Each new line chains onto the lines built so far, as a relay log would.
    std::vector<TalkLine> lines;
    for (const auto& [kind, text, who] : said)
        lines.push_back(talkAppend(kAt, kind, QStringLiteral("Bo"), lines, room, text, who));
    return lines;
}

// The log array a welcome message carries.
Json logOf(const std::vector<TalkLine>& lines) {
    Json log = Json::array();
    for (const TalkLine& line : lines)
        log.push_back(line.toJson());
    return log;
}

class RoomTest : public ::testing::Test {
protected:
    // Every room in these tests joins the test relay's address.
    void SetUp() override { state.api = AuthApi(relay.baseUrl()); }

    // A room on `name` whose seat is `seat`, not yet opened.
    TalkRoom& make(const QString& name = QStringLiteral("front")) {
        auto owned = std::make_unique<RoomSeat>();
        seat = owned.get();
        room = std::make_unique<TalkRoom>(state, name, std::move(owned));
        // Short rejoin delays keep reconnect tests well inside roomUntil's twenty-second guard.
        room->rejoinFirst = 1ms;
        room->rejoinMax = 8ms;
        return *room;
    }

    // The same, opened and, with a relay, joined.
    TalkRoom& open(const QString& name = QStringLiteral("front")) {
        make(name);
        // Blocks until _open finishes; tests still wait on the relay for what it has received.
        QCoro::waitFor(room->_open());
        return *room;
    }

    // Sends a relay message and waits until the room has redrawn for it.
    void deliver(const Json& message) {
        // The spy is made before sending, so a redraw that comes at once is not missed.
        QSignalSpy redrawn(room.get(), &TalkRoom::changed);
        relay.send(message);
        ASSERT_TRUE(roomUntil([&] { return !redrawn.isEmpty(); }));
    }

    // Declared first because the prefs file lives in it; members are destroyed in reverse order,
    // so room goes before state and dir.
    QTemporaryDir dir;
    MivoState state{
        PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("mivo.prefs")))};
    RoomRelay relay;
    // Borrowed from the unique_ptr handed to the room, so it is valid only while room lives.
    RoomSeat* seat = nullptr;
    std::unique_ptr<TalkRoom> room;
};

TEST_F(RoomTest, JoinCarriesTheDefaultPlaceAndAHello) {
    struct Case {
        std::optional<QString> token;
        const char* credential;
    };
    // Runs as a guest, then signed in; each open makes a new relay connection, so index marks
    // where this case's messages start.
    for (const Case& c : {Case{std::nullopt, "guest"}, Case{QStringLiteral("t0k"), "token"}}) {
        if (c.token)
            state.session = Session{QStringLiteral("u1"), QStringLiteral("email"),
                                    QStringLiteral("Ana"), QStringLiteral("a@b.kh"), c.token};
        const qsizetype index = relay.received.size();
        open();
        EXPECT_TRUE(room->live());
        EXPECT_TRUE(room->linked());
        // The room hands the seat a 32-byte secret.
        EXPECT_EQ(seat->secretLength, 32);
        ASSERT_TRUE(relay.waitFor(index, 2));
        const Json& join = relay.received[index][0];
        std::vector<std::string> keys;
        for (const auto& item : join.items())
            keys.push_back(item.key());
        // The join's keys in the order they were parsed from the text the relay received.
        EXPECT_EQ(keys, (std::vector<std::string>{"type", "room", "name", c.credential, "lat",
                                                  "lng", "radius", "face"}));
        // A guest joins as "Guest" with the guest id; a signed-in user joins with the session's
        // name and token.
        EXPECT_EQ(join["name"], c.token ? "Ana" : "Guest");
        EXPECT_EQ(join[c.credential], toStd(c.token ? *c.token : state.guestId));
        EXPECT_EQ(join["lat"], 11.5564);
        EXPECT_EQ(join["lng"], 104.9282);
        // lat must go out as a float, not as an integer.
        EXPECT_TRUE(join["lat"].is_number_float());
        EXPECT_EQ(join["radius"], 10.0);
        EXPECT_EQ(join["face"], "anon");

        const Json& hello = relay.received[index][1];
        EXPECT_EQ(hello["type"], "swarm");
        const auto frame = SwarmMessage::decode(toQ(hello["frame"].get<std::string>()));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->kind, QStringLiteral("hello"));
        EXPECT_EQ(frame->from, state.who());

        // Changing the face and publishing again sends a place message as the third one on this
        // connection.
        state.setChatFace(QStringLiteral("name"));
        room->_publishPlace();
        ASSERT_TRUE(relay.waitFor(index, 3));
        EXPECT_EQ(dumpJsonText(relay.received[index][2]),
                  QStringLiteral(R"({"type":"place","lat":11.5564,"lng":104.9282,)"
                                 R"("radius":10.0,"face":"name"})"));
        // Set back so the next case joins as anon.
        state.setChatFace(QStringLiteral("anon"));
    }
}

TEST_F(RoomTest, WelcomeStoresRepeatedLinesOnceAndAppliesEachPriceOnce) {
    const QString own = state.who();
    // The driver's ask is in the chain twice and the log repeats it once more; the test expects a
    // single 3.00 driver bid, an agreed 3.00, and the fare of 4.5 set below as appUsd.
    const auto lines =
        chained(QStringLiteral("shop_1"),
                {{QStringLiteral("price"), QStringLiteral("ask 9.00 customer"), own},
                 {QStringLiteral("price"), QStringLiteral("ask 3.00 driver"), kOther},
                 {QStringLiteral("price"), QStringLiteral("ask 3.00 driver"), kOther},
                 {QStringLiteral("price"), QStringLiteral("allow 2.00 customer"), kStranger},
                 {QStringLiteral("price"), QStringLiteral("allow 3.00 customer"), kStranger},
                 {QStringLiteral("text"), QStringLiteral("ok"), kOther}});
    open(QStringLiteral("shop_1"));
    room->setFare(kFare, 4.5);
    Json log = logOf(lines);
    // The log carries the second line twice.
    log.push_back(lines[1].toJson());
    // Peer names are trimmed, so " Bo " becomes "Bo"; an empty name gives no name entry, but both
    // addresses are kept.
    const Json peers = Json::array({obj({{"endpoint", "e1"}, {"addr", "a1"}, {"name", " Bo "}}),
                                    obj({{"endpoint", "e2"}, {"addr", "a2"}, {"name", ""}})});
    const Json welcome = obj({{"type", "welcome"},
                              {"log", log},
                              {"peers", peers},
                              {"people", Json::array()},
                              {"names", Json::array({"Bo", 7})}});
    // Delivered twice, so neither the thread nor the bids may double.
    deliver(welcome);
    deliver(welcome);

    EXPECT_EQ(state.thread(QStringLiteral("shop_1")).size(), lines.size());
    const auto ask = state.askFor(kFare);
    ASSERT_TRUE(ask);
    ASSERT_EQ(ask->bids.size(), 1u);
    EXPECT_EQ(ask->bids[0], (FareBid{3.0, QStringLiteral("driver")}));
    EXPECT_EQ(ask->appUsd, 4.5);
    EXPECT_EQ(ask->agreedUsd, 3.0);

    // A name that is not a string is shown as text: 7 becomes "7".
    EXPECT_EQ(room->names(), (QStringList{QStringLiteral("Bo"), QStringLiteral("7")}));
    EXPECT_EQ(room->peerNames().value(QStringLiteral("e1")), QStringLiteral("Bo"));
    EXPECT_FALSE(room->peerNames().contains(QStringLiteral("e2")));
    std::vector<std::pair<QString, QString>> addresses(room->peerAddresses().begin(),
                                                       room->peerAddresses().end());
    EXPECT_EQ(addresses, (std::vector<std::pair<QString, QString>>{
                             {QStringLiteral("e1"), QStringLiteral("a1")},
                             {QStringLiteral("e2"), QStringLiteral("a2")}}));
    ASSERT_FALSE(seat->noted.isEmpty());
    EXPECT_EQ(seat->noted.back(), peers);
    // New peers from the relay are announced in a fresh hello, once.
    ASSERT_TRUE(relay.waitFor(0, 3));
    // Message 2 on the connection, after the join and the first hello, is a fresh hello listing e1
    // and e2.
    EXPECT_EQ(relay.received[0][2]["type"], "swarm");
    EXPECT_EQ(SwarmMessage::decode(toQ(relay.received[0][2]["frame"].get<std::string>()))->peers,
              (QList<SwarmPeer>{{QStringLiteral("e1"), QStringLiteral("a1")},
                                {QStringLiteral("e2"), QStringLiteral("a2")}}));
}

TEST_F(RoomTest, SayWhileLiveWaitsForTheEntry) {
    open();
    ASSERT_TRUE(relay.waitFor(0, 2));
    // Outer spaces are cut and inner runs of spaces become one.
    room->_emit(false, QStringLiteral("text"), QStringLiteral(" hello  there "));
    ASSERT_TRUE(relay.waitFor(0, 4));
    // While live, nothing is stored until the relay sends the entry back.
    EXPECT_TRUE(state.messages.empty());
    // The line also goes out as a swarm message to the relay and once to the seat.
    EXPECT_EQ(relay.received[0][2]["type"], "swarm");
    const Json& say = relay.received[0][3];
    const QString id = toQ(say["id"].get<std::string>());
    EXPECT_EQ(
        dumpJsonText(say),
        QStringLiteral(R"({"type":"say","kind":"text","text":"hello there","id":"%1"})").arg(id));
    EXPECT_EQ(seat->sent.size(), 1);

    const auto line =
        chained(QStringLiteral("front"),
                {{QStringLiteral("text"), QStringLiteral("hello there"), state.who()}});
    // An entry carrying the say's id stores the line with the proof of the relay's chain.
    relay.send(obj({{"type", "entry"}, {"id", toStd(id)}, {"entry", line[0].toJson()}}));
    ASSERT_TRUE(roomUntil([&] { return room->shownIds().contains(id); }));
    ASSERT_EQ(state.messages.size(), 1u);
    EXPECT_EQ(state.messages[0].proof, line[0].proof);
}

TEST_F(RoomTest, PresenceListsNearPeopleAndFrontAdmitsOnlyThem) {
    open();
    // One person has a fractional km, one has a km that is not a number, and names is not a list.
    deliver(obj({{"type", "presence"},
                 {"people", Json::array({obj({{"who", toStd(kOther)}, {"km", 2.5}, {"name", "Bo"}}),
                                         obj({{"who", "x"}, {"km", "far"}})})},
                 {"names", "not a list"}}));
    // 2.5 km is kept as 3 (and 2.4 as 2 in a later test); the entry whose km is not a number is
    // dropped.
    EXPECT_EQ(room->nearPeople(), (QList<ChatNear>{{kOther, 3, QStringLiteral("Bo")}}));
    EXPECT_TRUE(room->names().isEmpty());
    // Front admits near people, an empty sender and this device, and no one else.
    EXPECT_TRUE(room->_admits(kOther));
    EXPECT_FALSE(room->_admits(kStranger));
    EXPECT_TRUE(room->_admits(QString()));
    EXPECT_TRUE(room->_admits(state.who()));

    const auto line = chained(QStringLiteral("front"),
                              {{QStringLiteral("text"), QStringLiteral("far away"), kStranger}});
    relay.send(obj({{"type", "entry"}, {"id", "s1"}, {"entry", line[0].toJson()}}));
    ASSERT_TRUE(roomUntil([&] { return room->shownIds().contains(QStringLiteral("s1")); }));
    // The stranger's entry counts as shown but is not stored.
    EXPECT_TRUE(state.messages.empty());

    // A room other than front admits a stranger.
    TalkRoom shop(state, QStringLiteral("shop_1"), std::make_unique<RoomSeat>());
    EXPECT_TRUE(shop._admits(kStranger));
}

TEST_F(RoomTest, KeyedWelcomeThenChangesKeepNearPeopleAndNames) {
    open();
    // The keyed members win over the whole lists an older reader would take.
    deliver(
        obj({{"type", "welcome"},
             {"log", Json::array()},
             {"people", Json::array({obj({{"who", "old"}, {"km", 1}})})},
             {"names", Json::array({"Old"})},
             {"members",
              Json::array(
                  {obj({{"key", "1"}, {"name", "Me"}}),
                   obj({{"key", "2"},
                        {"name", "Bo"},
                        {"person", obj({{"who", toStd(kOther)}, {"km", 2.4}, {"name", "Bo"}})}}),
                   obj({{"key", "3"},
                        {"person", obj({{"who", toStd(kStranger)}, {"km", 7}, {"name", ""}})}}),
                   obj({{"name", "no key"}}), "odd"})}}));
    // Members with a person become near people in list order; the member without a key and the
    // non-object member are skipped, and names come only from members that have a name.
    EXPECT_EQ(room->nearPeople(),
              (QList<ChatNear>{{kOther, 2, QStringLiteral("Bo")}, {kStranger, 7, QString()}}));
    EXPECT_EQ(room->names(), (QStringList{QStringLiteral("Me"), QStringLiteral("Bo")}));

    // A change keeps the member's place in the list; a peer in it is learned.
    deliver(obj({{"type", "member"},
                 {"key", "3"},
                 {"name", "Chan"},
                 {"person", obj({{"who", toStd(kStranger)}, {"km", 1}, {"name", "Chan"}})},
                 {"peer", obj({{"endpoint", "e3"}, {"addr", "a3"}, {"name", "Chan"}})}}));
    EXPECT_EQ(room->nearPeople(), (QList<ChatNear>{{kOther, 2, QStringLiteral("Bo")},
                                                   {kStranger, 1, QStringLiteral("Chan")}}));
    EXPECT_EQ(room->names(),
              (QStringList{QStringLiteral("Me"), QStringLiteral("Bo"), QStringLiteral("Chan")}));
    ASSERT_NE(room->peerAddresses().find(QStringLiteral("e3")), nullptr);
    EXPECT_EQ(room->peerNames().value(QStringLiteral("e3")), QStringLiteral("Chan"));
    EXPECT_EQ(seat->noted.back(),
              Json::array({obj({{"endpoint", "e3"}, {"addr", "a3"}, {"name", "Chan"}})}));

    // gone removes both the member's person and name and takes away its admission.
    deliver(obj({{"type", "gone"}, {"key", "2"}}));
    EXPECT_EQ(room->nearPeople(), (QList<ChatNear>{{kStranger, 1, QStringLiteral("Chan")}}));
    EXPECT_EQ(room->names(), (QStringList{QStringLiteral("Me"), QStringLiteral("Chan")}));
    EXPECT_FALSE(room->_admits(kOther));
    // A member with a new key is appended to names.
    deliver(obj({{"type", "member"}, {"key", "4"}, {"name", "Dara"}}));
    // Changes without a key, or for a member not listed, change nothing.
    relay.send(obj({{"type", "member"}, {"name", "Nobody"}}));
    relay.send(obj({{"type", "gone"}, {"key", "99"}}));
    relay.send(obj({{"type", "gone"}, {"key", Json::array()}}));
    relay.send(obj({{"type", "gone"}, {"key", "3"}}));
    // Only the last of these changes anything; the relay sends in order, so once it applies the
    // three before it have been handled.
    ASSERT_TRUE(roomUntil([&] { return room->nearPeople().isEmpty(); }));
    EXPECT_EQ(room->names(), (QStringList{QStringLiteral("Me"), QStringLiteral("Dara")}));
}

// An empty API address: rooms open with no relay and are never live.
class RoomLocalTest : public RoomTest {
protected:
    void SetUp() override { state.api = AuthApi(QString()); }
};

TEST_F(RoomLocalTest, FrontFaceDecidesWhatIsSent) {
    state.session = Session{QStringLiteral("u1"), QStringLiteral("email"), QStringLiteral("Ana"),
                            QStringLiteral("a@b.kh"), QStringLiteral("t0k")};
    struct Case {
        const char* face;
        int frames;
        QString frameName;
        QString storedName;
    };
    // hide sends and stores nothing; anon sends no name and stores "Guest"; name sends and stores
    // the session name.
    for (const Case& c : {Case{"hide", 0, {}, {}}, Case{"anon", 1, {}, QStringLiteral("Guest")},
                          Case{"name", 1, QStringLiteral("Ana"), QStringLiteral("Ana")}}) {
        state.messages.clear();
        state.setChatFace(QString::fromLatin1(c.face));
        open();
        EXPECT_FALSE(room->live());
        room->_emit(false, QStringLiteral("text"), QStringLiteral("hi"));
        ASSERT_EQ(seat->sent.size(), c.frames) << c.face;
        ASSERT_EQ(state.messages.size(), size_t(c.frames)) << c.face;
        if (!c.frames)
            continue;
        EXPECT_EQ(SwarmMessage::decode(seat->sent[0])->name, c.frameName) << c.face;
        // Without a frame name, the name key is absent from the frame's JSON rather than empty.
        EXPECT_EQ(parseJson(seat->sent[0])->contains("name"), !c.frameName.isEmpty()) << c.face;
        EXPECT_EQ(state.messages[0].name, c.storedName) << c.face;
        EXPECT_EQ(state.messages[0].who, state.who()) << c.face;
    }
}

TEST_F(RoomLocalTest, MeshFramesShowOnceWhileNotLive) {
    open();
    SwarmMessage m;
    m.topic = QStringLiteral("front");
    m.kind = QStringLiteral("text");
    m.text = QStringLiteral("over the mesh");
    m.from = kOther;
    m.who = kOther;
    m.name = QStringLiteral("Bo");
    // The same frame delivered twice must store one message.
    m.id = QStringLiteral("0123456789abcdef0123456789abcdef");
    seat->frameCallback(QStringLiteral("peer"), m.encode());
    seat->frameCallback(QStringLiteral("peer"), m.encode());
    ASSERT_EQ(state.messages.size(), 1u);
    EXPECT_EQ(state.messages[0].text, m.text);
    EXPECT_EQ(state.messages[0].who, kOther);
    EXPECT_TRUE(room->shownIds().contains(m.id));

    SwarmMessage hello;
    hello.topic = m.topic;
    hello.kind = QStringLiteral("hello");
    hello.text = QStringLiteral("joined");
    hello.from = kOther;
    hello.peers = {{QStringLiteral("e9"), QStringLiteral("a9")}};
    // A hello's peers reach the seat's notePeers; no name key appears since none was given.
    seat->frameCallback(QStringLiteral("peer"), hello.encode());
    ASSERT_FALSE(seat->noted.isEmpty());
    EXPECT_EQ(seat->noted.back(), Json::array({obj({{"endpoint", "e9"}, {"addr", "a9"}})}));
}

TEST_F(RoomTest, LostRelayFallsBackToTheLocalPathAndJoinsAgain) {
    open();
    // An address from the seat goes to the relay as an addr message and is sent again after a
    // rejoin.
    seat->addressCallback(QStringLiteral("ep"), QStringLiteral("ad"));
    ASSERT_TRUE(relay.waitFor(0, 3));
    const Json addr = obj({{"type", "addr"}, {"endpoint", "ep"}, {"addr", "ad"}});
    EXPECT_EQ(relay.received[0][2], addr);
    // The service goes away: no new connection is taken until it listens again.
    relay.server.close();
    // Closing the server-side socket ends the room's connection.
    relay.clients[0]->close();
    ASSERT_TRUE(roomUntil([&] { return !room->live(); }));

    // A line written meanwhile waits off the chain, so the relay's chain and
    // this device's cannot fork.
    room->_emit(false, QStringLiteral("text"), QStringLiteral("still here"));
    ASSERT_EQ(state.messages.size(), 1u);
    EXPECT_EQ(state.messages[0].text, QStringLiteral("still here"));
    EXPECT_TRUE(state.messages[0].pending);
    EXPECT_TRUE(state.messages[0].proof.isEmpty());
    EXPECT_TRUE(state._chain(QStringLiteral("front")).empty());
    // Nothing more reached the closed connection.
    EXPECT_EQ(relay.received[0].size(), 3);

    ASSERT_TRUE(relay.listen());
    // The new connection replays join, hello and addr, then the waiting say.
    ASSERT_TRUE(relay.waitFor(1, 4));
    EXPECT_EQ(relay.received[1][0]["type"], "join");
    EXPECT_EQ(relay.received[1][1]["type"], "swarm");
    EXPECT_EQ(relay.received[1][2], addr);
    EXPECT_TRUE(room->live());
    const QString id = state.messages[0].id;
    EXPECT_EQ(relay.received[1][3],
              obj({{"type", "say"}, {"kind", "text"}, {"text", "still here"}, {"id", toStd(id)}}));

    // The relay's lines before and after it take the chain's places; the
    // waiting line gives way to its place in the chain.
    const auto lines = chained(QStringLiteral("front"),
                               {{QStringLiteral("text"), QStringLiteral("meanwhile"), kOther},
                                {QStringLiteral("text"), QStringLiteral("still here"), state.who()},
                                {QStringLiteral("text"), QStringLiteral("after"), kOther}});
    // Sent on connection 1, the one made by the rejoin.
    relay.send(obj({{"type", "welcome"}, {"log", logOf({lines[0]})}}), 1);
    relay.send(obj({{"type", "entry"}, {"id", toStd(id)}, {"entry", lines[1].toJson()}}), 1);
    relay.send(obj({{"type", "entry"}, {"id", "s3"}, {"entry", lines[2].toJson()}}), 1);
    ASSERT_TRUE(roomUntil([&] { return room->shownIds().contains(QStringLiteral("s3")); }));
    ASSERT_EQ(state.messages.size(), 3u);
    EXPECT_EQ(state.thread(QStringLiteral("front")).back().text, QStringLiteral("after"));
    // The waiting line gave way to its chained copy: three messages, none pending, and the chain
    // checks.
    EXPECT_TRUE(state.pendingLines(QStringLiteral("front")).empty());
    EXPECT_EQ(state._chain(QStringLiteral("front")).size(), 3u);
    EXPECT_TRUE(state.talkOk(QStringLiteral("front")));
}

TEST_F(RoomTest, RelayAwayAtOpenIsDialledAgain) {
    // Closed before open, so the first join fails and the room keeps dialling at its rejoin delays
    // until the relay listens.
    relay.server.close();
    open();
    EXPECT_FALSE(room->live());
    ASSERT_TRUE(relay.listen());
    ASSERT_TRUE(relay.waitFor(0, 2));
    EXPECT_EQ(relay.received[0][0]["type"], "join");
    EXPECT_TRUE(roomUntil([&] { return room->live(); }));
}

TEST_F(RoomTest, RelayErrorsAreKeptUntilTheNextLine) {
    open();
    ASSERT_TRUE(relay.waitFor(0, 2));
    // Starts empty, takes the text of a relay error, and the next emit clears it.
    EXPECT_EQ(room->relayError(), QString());
    deliver(obj({{"type", "error"}, {"error", "rate_limited"}}));
    EXPECT_EQ(room->relayError(), QStringLiteral("rate_limited"));
    room->_emit(false, QStringLiteral("text"), QStringLiteral("again"));
    EXPECT_EQ(room->relayError(), QString());
}

TEST_F(RoomTest, HostileRelayLeavesTheRoomAndTheNextRoomWorking) {
    open();
    // A second room gets connection 1; hostile input sent on connection 0 must not reach it.
    TalkRoom other(state, QStringLiteral("shop_1"), std::make_unique<RoomSeat>());
    QCoro::waitFor(other._open());
    ASSERT_TRUE(relay.waitFor(0, 2));
    ASSERT_TRUE(relay.waitFor(1, 2));

    const auto lines =
        chained(QStringLiteral("front"), {{QStringLiteral("text"), QStringLiteral("one"), kOther},
                                          {QStringLiteral("text"), QStringLiteral("two"), kOther}});
    TalkLine forged = lines[0];
    forged.text = QStringLiteral("changed");
    const auto elsewhere = chained(QStringLiteral("shop_1"),
                                   {{QStringLiteral("text"), QStringLiteral("not yours"), kOther}});
    const auto entry = [](const TalkLine& line) {
        return dumpJsonText(obj({{"type", "entry"}, {"id", "x"}, {"entry", line.toJson()}}));
    };
    // Bad JSON, a lone surrogate, wrong types, out-of-order, forged and foreign entries, extreme
    // km values and an oversized frame; the room must stay live through all of them.
    const QStringList hostile = {
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral("{}"),
        QStringLiteral(R"("\ud800")"),
        QStringLiteral(R"({"type":"welcome","log":"x","peers":7,"people":{"a":1},"names":null})"),
        QStringLiteral(R"({"type":"welcome","log":[{"seq":-1},{"seq":1.5},null,[]]})"),
        QStringLiteral(R"({"type":"entry"})"),
        QStringLiteral(R"({"type":"entry","entry":"x","peers":"y"})"),
        // Out of order: the second line before the first.
        entry(lines[1]),
        entry(forged),
        // A line of another room.
        entry(elsewhere[0]),
        dumpJsonText(obj({{"type", "presence"},
                          {"people", Json::array({obj({{"who", toStd(kOther)}, {"km", 1e308}}),
                                                  obj({{"km", -1e308}})})}})),
        QStringLiteral(R"({"type":"swarm","frame":{"topic":"front"}})"),
        QStringLiteral(R"({"type":"error"})"),
        // Oversized: a frame of some megabytes.
        dumpJsonText(obj({{"type", "swarm"}, {"frame", std::string(3 << 20, 'a')}})),
    };
    for (const QString& message : hostile)
        relay.clients[0]->sendTextMessage(message);
    // The real lines come after and are stored in order; the forged text never is.
    relay.send(obj({{"type", "entry"}, {"id", "ok1"}, {"entry", lines[0].toJson()}}));
    relay.send(obj({{"type", "entry"}, {"id", "ok2"}, {"entry", lines[1].toJson()}}));
    ASSERT_TRUE(roomUntil([&] { return room->shownIds().contains(QStringLiteral("ok2")); }));

    const auto front = state.thread(QStringLiteral("front"));
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0].text, QStringLiteral("one"));
    EXPECT_EQ(front[1].text, QStringLiteral("two"));
    EXPECT_TRUE(state.talkOk(QStringLiteral("front")));
    EXPECT_TRUE(state.thread(QStringLiteral("shop_1")).empty());
    EXPECT_TRUE(room->live());

    // The other room still speaks and hears.
    EXPECT_TRUE(other.live());
    other._emit(false, QStringLiteral("text"), QStringLiteral("still fine"));
    ASSERT_TRUE(relay.waitFor(1, 4));
    EXPECT_EQ(relay.received[1][3]["text"], "still fine");
}

TEST_F(RoomTest, ARelayMessageOverTheLimitEndsItsConnectionAndTheRoomJoinsAgain) {
    // The longest line: a 24-character name and a 280-character text; the default limit must
    // exceed ten thousand of them.
    const TalkLine longest =
        talkAppend(kAt, QStringLiteral("text"), QString(24, QChar(1)), TalkTip{},
                   QStringLiteral("front"), QString(280, QChar(1)), kOther);
    make();
    EXPECT_GT(room->relayMessageLimit, 10000 * (dumpJson(longest.toJson()).size() + 1));
    // A 64 KiB limit, so the welcome below with a 64 KiB name goes over it.
    room->relayMessageLimit = 64 << 10;
    QCoro::waitFor(room->_open());
    ASSERT_TRUE(relay.waitFor(0, 2));

    const auto lines =
        chained(QStringLiteral("front"), {{QStringLiteral("text"), QStringLiteral("one"), kOther}});
    relay.send(obj({{"type", "welcome"},
                    {"log", logOf(lines)},
                    {"names", Json::array({std::string(64 << 10, 'n')})}}));
    // Over the limit, the connection ends with nothing stored, and the room joins again as
    // connection 1.
    ASSERT_TRUE(relay.waitFor(1, 2));
    EXPECT_TRUE(state.messages.empty());
    relay.send(obj({{"type", "welcome"}, {"log", logOf(lines)}}), 1);
    ASSERT_TRUE(roomUntil([&] { return state.messages.size() == 1; }));
    EXPECT_TRUE(room->live());
}

TEST(RoomClose, LeavingBeforeTheJoinSettlesEndsTheJoin) {
    // A relay whose welcome can overtake the client's own view of the handshake, and
    // one that never answers the handshake at all.
    QWebSocketServer eager(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(eager.listen(QHostAddress::LocalHost));
    QObject::connect(&eager, &QWebSocketServer::newConnection, [&eager] {
        // The eager relay sends a welcome with a peer as soon as a connection comes in.
        eager.nextPendingConnection()->sendTextMessage(QStringLiteral(
            R"({"type":"welcome","log":[],"peers":[{"endpoint":"e1","addr":"a1"}],"people":[],"names":[]})"));
    });
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    // For each relay the room starts opening, waits until the join is under way, and is destroyed;
    // the opening task must then finish rather than hang.
    for (quint16 port : {eager.serverPort(), silent.serverPort()}) {
        QTemporaryDir dir;
        MivoState state{
            PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("mivo.prefs")))};
        state.api = AuthApi(QStringLiteral("http://127.0.0.1:%1").arg(port));
        auto room = std::make_unique<TalkRoom>(state, QStringLiteral("front"),
                                               std::make_unique<RoomSeat>());
        QCoro::Task<> opening = room->_open();
        std::unique_ptr<QTcpSocket> held;
        ASSERT_TRUE(roomUntil([&] {
            if (silent.hasPendingConnections())
                held.reset(silent.nextPendingConnection());
            // Under way means the silent server holds the TCP connection, or the eager welcome's
            // peer has arrived.
            return held || !room->peerAddresses().empty();
        }));
        // The room is destroyed while _open is still suspended.
        room.reset();
        EXPECT_TRUE(roomUntil([&] { return opening.isReady(); })) << port;
    }
}

// An https service maps to wss and http to ws, with /v1/room appended.
TEST(RoomAddress, RelayUriFollowsTheServiceScheme) {
    EXPECT_EQ(TalkRoom::_relayUri(QStringLiteral("https://api.mivo.kh")).toString(),
              QStringLiteral("wss://api.mivo.kh/v1/room"));
    EXPECT_EQ(TalkRoom::_relayUri(QStringLiteral("http://127.0.0.1:8080")).toString(),
              QStringLiteral("ws://127.0.0.1:8080/v1/room"));
}

} // namespace
