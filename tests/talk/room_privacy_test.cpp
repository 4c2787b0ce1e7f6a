#include "model/state.h"
#include "net/hub_fixture.h"
#include "net/peer_seat_io.h"
#include "talk/room_relay.h"
#include "talk/swarm_message.h"
#include "talk/talk_room.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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

// One install holds two rooms on one hub; a peer listed in room X hears the
// frames of X and nothing of room Y.
TEST(RoomPrivacy, APeerInOneRoomHearsNothingOfAnother) {
    QTemporaryDir dir;
    MivoState state(PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p"))));
    RoomRelay relay;
    state.api = AuthApi(relay.baseUrl());
    PeerHub device;
    device.interfaces = [] { return std::vector<QHostAddress>{QHostAddress::LocalHost}; };
    TalkRoom x(state, QStringLiteral("shop_x"), std::make_unique<NativePeerSeat>(device));
    TalkRoom y(state, QStringLiteral("shop_y"), std::make_unique<NativePeerSeat>(device));
    QCoro::waitFor(x._open());
    QCoro::waitFor(y._open());
    ASSERT_TRUE(x.linked() && y.linked() && x.live() && y.live());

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

    y._emit(false, QStringLiteral("text"), QStringLiteral("only for room Y"));
    x._emit(false, QStringLiteral("text"), QStringLiteral("for room X"));
    const auto topicOf = [](const QString& line) {
        const auto message = SwarmMessage::decode(line);
        return message ? message->topic : QString();
    };
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(p.talk.begin(), p.talk.end(), [&](const auto& heard) {
            return topicOf(heard.second) == QLatin1String("shop_x") &&
                   heard.second.contains(QStringLiteral("for room X"));
        });
    }));
    for (const auto& [peer, line] : p.talk)
        EXPECT_NE(topicOf(line), QStringLiteral("shop_y")) << line.toStdString();
}

} // namespace
