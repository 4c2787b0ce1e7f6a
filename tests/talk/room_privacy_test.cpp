#include "model/state.h"
#include "net/hub_fixture.h"
#include "net/peer_seat_io.h"
#include "talk/room_relay.h"
#include "talk/swarm_message.h"
#include "talk/talk_room.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

Json welcome(const Json& peers) {
    Json out = Json::object();
    out["type"] = "welcome";
    out["log"] = Json::array();
    out["peers"] = peers;
    out["people"] = Json::array();
    out["names"] = Json::array();
    return out;
}

QString topicOf(const QString& line) {
    const auto message = SwarmMessage::decode(line);
    return message ? message->topic : QString();
}

// One install holds two rooms, each joined to the relay, on one hub.
class RoomPrivacy : public ::testing::Test {
protected:
    void SetUp() override {
        state.api = AuthApi(relay.baseUrl());
        device.interfaces = [] { return std::vector<QHostAddress>{QHostAddress::LocalHost}; };
        x.emplace(state, QStringLiteral("shop_x"), std::make_unique<NativePeerSeat>(device));
        y.emplace(state, QStringLiteral("shop_y"), std::make_unique<NativePeerSeat>(device));
        QCoro::waitFor(x->_open());
        QCoro::waitFor(y->_open());
    }

    QTemporaryDir dir;
    MivoState state{PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p")))};
    RoomRelay relay;
    PeerHub device;
    std::optional<TalkRoom> x;
    std::optional<TalkRoom> y;
};

// A peer listed in room X hears the frames of X and nothing of room Y.
TEST_F(RoomPrivacy, APeerInOneRoomHearsNothingOfAnother) {
    ASSERT_TRUE(x->linked() && y->linked() && x->live() && y->live());

    TestHub p('p');
    Json inX = Json::array();
    Json entry = Json::object();
    entry["endpoint"] = toStd(p.id());
    entry["addr"] = toStd(p.addr());
    entry["name"] = "Pich";
    inX.push_back(entry);
    relay.send(welcome(inX), 0);
    relay.send(welcome(Json::array()), 1);
    ASSERT_TRUE(waitUntil([&] { return !p.talk.empty(); }));

    y->_emit(false, QStringLiteral("text"), QStringLiteral("only for room Y"));
    x->_emit(false, QStringLiteral("text"), QStringLiteral("for room X"));
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(p.talk.begin(), p.talk.end(), [&](const auto& heard) {
            return topicOf(heard.second) == QLatin1String("shop_x") &&
                   heard.second.contains(QStringLiteral("for room X"));
        });
    }));
    for (const auto& [peer, line] : p.talk)
        EXPECT_NE(topicOf(line), QStringLiteral("shop_y")) << line.toStdString();
}

QString frame(const QString& topic, const QString& kind, const QString& from,
              const QString& id = {}, const QList<SwarmPeer>& peers = {}) {
    SwarmMessage m;
    m.topic = topic;
    m.kind = kind;
    m.text = QStringLiteral("forged");
    m.from = from;
    m.id = id;
    m.who = QStringLiteral("someone else");
    m.peers = peers;
    return m.encode();
}

// A member of room X sends forged frames: chat lines in another's name, for
// room Y, with a flood of made-up peers, itself named a peer of Y, and junk.
// No room's chain changes, the honest member of Y and the relay go on as
// before, and the forger hears nothing of Y.
TEST_F(RoomPrivacy, ForgedMeshFramesChangeNoRoomAndHonestPeersCarryOn) {
    ASSERT_TRUE(x->live() && y->live());
    const auto member = [](const TestHub& hub) {
        Json list = Json::array();
        Json entry = Json::object();
        entry["endpoint"] = toStd(hub.id());
        entry["addr"] = toStd(hub.addr());
        list.push_back(entry);
        return list;
    };
    TestHub hostile('h'), honest('q');
    relay.send(welcome(member(hostile)), 0);
    relay.send(welcome(member(honest)), 1);
    ASSERT_TRUE(waitUntil([&] { return !hostile.talk.empty() && !honest.talk.empty(); }));
    const size_t before = state.messages.size();

    QList<SwarmPeer> madeUp;
    for (int n = 0; n < 40; ++n)
        madeUp.append({QStringLiteral("peer%1").arg(n), QStringLiteral("not an address")});
    const QStringList forged = {
        frame(QStringLiteral("shop_x"), QStringLiteral("text"), honest.id(), QStringLiteral("1")),
        frame(QStringLiteral("shop_y"), QStringLiteral("text"), honest.id(), QStringLiteral("2")),
        frame(QStringLiteral("shop_x"), QStringLiteral("peers"), hostile.id(), {}, madeUp),
        frame(QStringLiteral("shop_x"), QStringLiteral("hello"), honest.id(), {}, madeUp),
        frame(QStringLiteral("shop_y"), QStringLiteral("price"), hostile.id(), QStringLiteral("3")),
        frame(QStringLiteral("shop_y"), QStringLiteral("hello"), hostile.id(), {},
              {{hostile.id(), hostile.addr()}}),
        QStringLiteral("{\"topic\":"),
        QStringLiteral("[1,2,3]"),
        QStringLiteral("{\"topic\":\"shop_x\",\"kind\":\"text\",\"text\":\"%1\"}")
            .arg(QString(60000, QLatin1Char('w'))),
    };
    int heard = 0;
    const auto stop = device.hearTalk(
        [&](const QString& peer, const QString&) { heard += peer == hostile.id(); });
    for (const QString& line : forged)
        hostile.hub.sendTalkFrame(line, std::nullopt);
    // The device's rooms hear each line before this later handler does.
    ASSERT_TRUE(waitUntil([&] { return heard == forged.size(); }));
    stop();
    EXPECT_EQ(state.messages.size(), before);
    EXPECT_TRUE(state.talkOk(QStringLiteral("shop_x")));
    EXPECT_TRUE(state.talkOk(QStringLiteral("shop_y")));
    EXPECT_TRUE(device.open);

    const size_t heardByHonest = honest.talk.size();
    y->_emit(false, QStringLiteral("text"), QStringLiteral("still here"));
    ASSERT_TRUE(waitUntil([&] {
        return honest.talk.size() > heardByHonest &&
               honest.talk.back().second.contains(QStringLiteral("still here"));
    }));
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(relay.received[1].begin(), relay.received[1].end(), [](const Json& m) {
            return m.dump().find("still here") != std::string::npos;
        });
    }));

    // The device writes to the forger in order: once a later frame of X is
    // there, any frame of Y sent to it would be there too.
    x->_emit(false, QStringLiteral("text"), QStringLiteral("later in X"));
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(hostile.talk.begin(), hostile.talk.end(), [](const auto& heard) {
            return heard.second.contains(QStringLiteral("later in X"));
        });
    }));
    for (const auto& [peer, line] : hostile.talk)
        EXPECT_NE(topicOf(line), QStringLiteral("shop_y")) << line.toStdString();
}

} // namespace
