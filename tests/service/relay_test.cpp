/*
 * Drives the service's room relay through RelayClient connections and checks its protocol from
 * outside. The tests cover joins with an account token or a guest id, said lines chained into a
 * numbered room log, and swarm frames forwarded to other members. They also cover presence lists
 * built from place, address, radius and face, and limits on say rate, message size and silent
 * connections. Small helpers build the JSON messages a client sends and read entries back;
 * `before` drains messages up to a given type, so a test can prove what did or did not arrive
 * ahead of it. Each test starts its own service process, so rooms start empty, except where a test
 * restarts the same process.
 */
#include "service/relay_client.h"
#include "service/service_fixture.h"

#include "identity/device_key.h"
#include "model/json_read.h"
#include "model/state.h"
#include "rides/geo.h"
#include "talk/room_roster.h"
#include "talk/talk.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The line of an "entry" message; an empty line when there is none.
TalkLine lineOf(const Json& entry) {
    const Json* line = jread::member(entry, "entry");
    // Both a missing "entry" member and an unparseable line give a default TalkLine, so a test
    // reading seq or name fails on the value rather than on a null.
    return line ? TalkLine::fromJson(*line).value_or(TalkLine{}) : TalkLine{};
}

// Pairs an endpoint id with a transport address; after one of these, other members can list the
// sender among their peers.
Json addrMessage(const QString& endpoint, const QString& addr) {
    Json message = Json::object();
    message["type"] = "addr";
    message["endpoint"] = toStd(endpoint);
    message["addr"] = toStd(addr);
    return message;
}

Json swarmMessage(const QString& frame) {
    Json message = Json::object();
    message["type"] = "swarm";
    message["frame"] = toStd(frame);
    return message;
}

// Moves the member and sets its radius in km and its face ("name", "anon" or "hide" in these
// tests).
Json placeMessage(double lat, double lng, double radius, const QString& face) {
    Json message = Json::object();
    message["type"] = "place";
    message["lat"] = lat;
    message["lng"] = lng;
    message["radius"] = radius;
    message["face"] = toStd(face);
    return message;
}

// The exact shape of an error reply; tests compare whole messages, so any extra field in the
// service's reply would fail them.
Json errorMessage(const char* code) {
    Json message = Json::object();
    message["type"] = "error";
    message["error"] = code;
    return message;
}

// Sets only room, name and guest; lat, radius, face and token keep RelayJoin's defaults unless a
// test changes them afterwards.
RelayJoin guestJoin(const QString& room, const QString& name, const QString& guest) {
    RelayJoin join;
    join.room = room;
    join.name = name;
    join.guest = guest;
    return join;
}

// The messages before the next one of `type`, which is consumed too.
std::vector<Json> before(RelayClient& client, const char* type) {
    std::vector<Json> seen;
    // The loop ends on a null message, which marks the end of what arrived for this client.
    for (Json message = client.next(); !message.is_null(); message = client.next()) {
        if (jread::textOr(message, "type", QString()) == QLatin1String(type))
            return seen;
        seen.push_back(message);
    }
    // The failure is recorded, but the collected messages are still returned so the caller's own
    // checks still run.
    ADD_FAILURE() << "no " << type << " came";
    return seen;
}

bool anyOfType(const std::vector<Json>& messages, const char* type) {
    return std::any_of(messages.begin(), messages.end(), [type](const Json& m) {
        return jread::textOr(m, "type", QString()) == QLatin1String(type);
    });
}

} // namespace

TEST(RelayChain, AccountAndGuestLinesChainWithTheAppsOwnTags) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json account = service.signInWithNewKey(QStringLiteral("Dara"));
    const QString token = toQ(account["token"].get<std::string>());
    QTemporaryDir dir;
    // These two local states never connect; they give the who() tags the relay should write and a
    // local chain to append the relayed lines to.
    MivoState signedIn{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("a.prefs"))};
    signedIn.session = Session{toQ(account["id"].get<std::string>()), QStringLiteral("key"),
                               QStringLiteral("Dara"), QString(), token};
    MivoState guest{PrefsVault(QStringLiteral("mivo.state"), dir.filePath("b.prefs"))};
    guest.guestId = QStringLiteral("g18c2f3a4b5d6e7");

    RelayClient a(service);
    RelayClient b(service);
    // A signed-in member goes by the account's name, whatever the join says.
    RelayJoin joinA;
    joinA.name = QStringLiteral("Sok");
    joinA.token = token;
    // The room log is empty for the first joiner, so the lines said below are numbered from 1.
    EXPECT_EQ(a.join(joinA)["log"], Json::array());
    ASSERT_FALSE(b.join(guestJoin(QStringLiteral("shop_1"), QStringLiteral("Bopha"), guest.guestId))
                     .is_null());

    // The text has padding and inner runs of whitespace; the stored line is expected as "hello
    // there", and the client's id "a1" comes back on the entry.
    a.send(relaySay(QStringLiteral(" hello \n  there "), QStringLiteral("a1")));
    const Json first = a.nextOf("entry");
    EXPECT_EQ(first["id"], "a1");
    // The other member receives exactly the same entry message as the sender.
    EXPECT_EQ(b.nextOf("entry"), first);
    // 300 characters with kind "sticker": the line is expected cut to 280 characters and stored
    // with kind "text".
    b.send(
        relaySay(QString(300, QLatin1Char('x')), QStringLiteral("b1"), QStringLiteral("sticker")));
    const Json second = b.nextOf("entry");
    EXPECT_EQ(a.nextOf("entry"), second);

    const TalkLine l1 = lineOf(first);
    const TalkLine l2 = lineOf(second);
    // The first line of a room has seq 1 and an empty prev; the second links to it, which
    // talkChecks verifies below.
    EXPECT_EQ(l1.seq, 1);
    EXPECT_EQ(l1.prev, QString());
    EXPECT_EQ(l1.text, QStringLiteral("hello there"));
    // The account's name "Dara" is written even though the join asked for "Sok".
    EXPECT_EQ(l1.name, QStringLiteral("Dara"));
    EXPECT_EQ(l1.who, signedIn.who());
    EXPECT_EQ(l2.kind, QStringLiteral("text"));
    EXPECT_EQ(l2.text, QString(280, QLatin1Char('x')));
    EXPECT_EQ(l2.name, QStringLiteral("Bopha"));
    EXPECT_EQ(l2.who, guest.who());
    EXPECT_TRUE(talkChecks({l1, l2}));
    // The app takes both lines into its own chain of the room.
    signedIn.appendTalk(l1);
    signedIn.appendTalk(l2);
    EXPECT_EQ(signedIn.thread(QStringLiteral("shop_1")).size(), 2u);
    EXPECT_TRUE(signedIn.talkOk(QStringLiteral("shop_1")));

    RelayClient late(service);
    // A later joiner is welcomed with the whole log: both entries, in order, exactly as they were
    // sent out.
    const Json welcome = late.join(
        guestJoin(QStringLiteral("shop_1"), QStringLiteral("Chan"), QStringLiteral("gLate0001")));
    EXPECT_EQ(welcome["log"], Json::array({first["entry"], second["entry"]}));
}

TEST(RelayJoin, RefusedJoinsAreAnsweredAndClosed) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // Every refused case below changes one field of this valid guest join; "g12345678" has 9
    // characters and is accepted.
    const Json valid =
        guestJoin(QStringLiteral("shop_1"), QStringLiteral("X"), QStringLiteral("g12345678"))
            .toJson();
    const auto with = [&valid](const char* field, const Json& value) {
        Json join = valid;
        join[field] = value;
        return join;
    };
    // The guest id is removed so the token becomes the join's only identity.
    const auto asToken = [&valid](const Json& token) {
        Json join = valid;
        join.erase("guest");
        join["token"] = token;
        return join;
    };
    Json noIdentity = valid;
    noIdentity.erase("guest");
    Json noRoom = valid;
    noRoom.erase("room");
    // Guest ids of 5 or 41 characters, with a space or newline, or given as a number are refused;
    // rooms missing, empty, multi-line or of 257 characters are refused as room_invalid.
    const struct {
        Json join;
        const char* code;
    } cases[] = {
        {asToken("not-a-session"), "unauthorized"},
        {asToken(""), "unauthorized"},
        {asToken(7), "unauthorized"},
        {noIdentity, "unauthorized"},
        {with("guest", "short"), "unauthorized"},
        {with("guest", "has space in it"), "unauthorized"},
        {with("guest", std::string(41, 'g')), "unauthorized"},
        {with("guest", "g12345678\n"), "unauthorized"},
        {with("guest", 123456789), "unauthorized"},
        {noRoom, "room_invalid"},
        {with("room", ""), "room_invalid"},
        {with("room", "two\nlines"), "room_invalid"},
        {with("room", std::string(257, 'r')), "room_invalid"},
    };
    for (const auto& c : cases) {
        RelayClient client(service);
        // The connection is checked before sending, so a failure here is about the join and not
        // about connecting.
        ASSERT_TRUE(client.connected());
        client.send(c.join);
        // A refused join gets exactly one error message, then the service closes the connection.
        EXPECT_EQ(client.next(), errorMessage(c.code)) << c.join.dump();
        EXPECT_TRUE(client.waitClosed()) << c.join.dump();
    }
    // A connection to any other path is closed without being answered.
    RelayClient elsewhere(service, QStringLiteral("/v1/elsewhere"));
    EXPECT_TRUE(elsewhere.waitClosed());
}

TEST(RelayJoin, OddMessagesAreIgnored) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    RelayClient client(service);
    // Before a join, non-JSON text, non-object JSON and a say are all ignored; the join that
    // follows is still welcomed.
    const char* const early[] = {"not json", "[1, 2]", "\"join\"", "null",
                                 R"({"type": "say", "text": "before joining"})"};
    for (const char* text : early)
        client.sendText(QString::fromUtf8(text));
    ASSERT_FALSE(client
                     .join(guestJoin(QStringLiteral("shop_1"), QStringLiteral("X"),
                                     QStringLiteral("g12345678")))
                     .is_null());
    // After the join, ill-typed fields, out-of-range numbers, short endpoints, unknown types and a
    // second join get no reply and leave the member as it was.
    const char* const odd[] = {
        R"({"type": 5})",
        R"({"type": ["say"]})",
        R"({"type": "say", "text": {"a": [1]}})",
        R"({"type": "say", "text": "   \n "})",
        R"({"type": "say", "text": 42})",
        R"({"type": "place", "lat": "x", "lng": null, "radius": "far", "face": 7})",
        R"({"type": "place", "lat": 1e400, "lng": -1e400, "radius": 1e400})",
        R"({"type": "addr", "endpoint": [1], "addr": {}})",
        R"({"type": "addr", "endpoint": "short", "addr": "x"})",
        R"({"type": "swarm", "frame": {"x": 1}})",
        R"({"type": "join", "room": "other", "guest": "g87654321"})",
        R"({"type": "nothing"})",
    };
    for (const char* text : odd)
        client.sendText(QString::fromUtf8(text));
    // A say with kind "price" is still accepted after all of that, and it also marks the end of
    // the odd messages' effects.
    client.send(
        relaySay(QStringLiteral("still here"), QStringLiteral("s1"), QStringLiteral("price")));
    // No error and no second welcome came before that entry, so none of the odd messages was
    // answered.
    const std::vector<Json> seen = before(client, "entry");
    EXPECT_FALSE(anyOfType(seen, "error"));
    EXPECT_FALSE(anyOfType(seen, "welcome"));
    RelayClient next(service);
    const Json welcome = next.join(
        guestJoin(QStringLiteral("shop_1"), QStringLiteral("Y"), QStringLiteral("g23456789")));
    // The log holds only "still here", so the whitespace-only say wrote no line.
    ASSERT_EQ(welcome["log"].size(), 1u);
    EXPECT_EQ(welcome["log"][0]["text"], "still here");
    EXPECT_EQ(welcome["log"][0]["kind"], "price");
    // The odd place kept the member where it was; distances are never under 1 km.
    ASSERT_EQ(welcome["people"].size(), 1u);
    // Both members are at the default place, 0 km apart, which is reported as 1.0.
    EXPECT_EQ(welcome["people"][0]["km"], 1.0);
}

TEST(RelaySwarm, FramesGoToEveryOtherMemberOfTheRoomOnly) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // other is in trip_2 and must receive nothing from trip_1.
    RelayClient a(service), b(service), c(service), other(service);
    a.join(guestJoin(QStringLiteral("trip_1"), QStringLiteral("A"), QStringLiteral("gAAAAAAAA")));
    b.join(guestJoin(QStringLiteral("trip_1"), QStringLiteral("B"), QStringLiteral("gBBBBBBBB")));
    c.join(guestJoin(QStringLiteral("trip_1"), QStringLiteral("C"), QStringLiteral("gCCCCCCCC")));
    other.join(
        guestJoin(QStringLiteral("trip_2"), QStringLiteral("D"), QStringLiteral("gDDDDDDDD")));

    // The frame is opaque text to the relay; it is forwarded as it is.
    const QString frame =
        QStringLiteral(R"({"topic":"trip_1","kind":"hello","text":"joined","from":"a"})");
    a.send(swarmMessage(frame));
    // This say is a marker: anything forwarded back to the sender would arrive before its entry.
    a.send(relaySay(QStringLiteral("after the frame")));
    for (RelayClient* to : {&b, &c}) {
        const Json got = to->nextOf("swarm");
        EXPECT_EQ(got["frame"], toStd(frame));
        // The forwarded message has exactly two fields, type and frame, so no sender information
        // is added.
        EXPECT_EQ(got.size(), 2u);
    }
    // The sender's own messages come back in order: a frame sent back would
    // arrive before the entry of the later say.
    EXPECT_FALSE(anyOfType(before(a, "entry"), "swarm"));
    // other's own entry comes with no swarm before it, so the frame did not cross into trip_2.
    other.send(relaySay(QStringLiteral("elsewhere")));
    EXPECT_FALSE(anyOfType(before(other, "entry"), "swarm"));
}

TEST(RelayPresence, PeersPeopleAndNamesFollowPlaceAddressAndRadius) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const TripFix home = kDefaultFix;
    // near is 5 km and far is 50 km north of home; only lat is changed on the joins below, so lng
    // stays at the default.
    const TripFix near = northOf(home, 5);
    const TripFix far = northOf(home, 50);
    const QString endA = DeviceKey::generate().endpointId();
    const QString endB = DeviceKey::generate().endpointId();
    RelayClient a(service), b(service), c(service);
    RelayJoin join =
        guestJoin(QStringLiteral("ride_9"), QStringLiteral("Ana"), QStringLiteral("gAna00001"));
    a.join(join);
    join.name = QStringLiteral("Bo");
    join.guest = QStringLiteral("gBo000001");
    join.lat = near.lat;
    b.join(join);
    join.name = QStringLiteral("Chan");
    join.guest = QStringLiteral("gChan0001");
    join.lat = far.lat;
    // Chan's 101 km radius reaches both Ana at 50 km and Bo at 45 km.
    join.radius = 101;
    c.join(join);
    a.send(addrMessage(endA, QStringLiteral("addr-of-a")));
    b.send(addrMessage(endB, QStringLiteral("addr-of-b")));

    // Chan gave no address, so only Ana's and Bo's entries can appear in peers.
    const Json seenByC = c.listingWhere([](const Json& p) { return p["peers"].size() == 2; });
    EXPECT_EQ(seenByC["peers"],
              Json::parse(R"([{"endpoint": ")" + toStd(endA) +
                          R"(", "addr": "addr-of-a", "name": "Ana"},
                                              {"endpoint": ")" +
                          toStd(endB) + R"(", "addr": "addr-of-b", "name": "Bo"}])"));
    // names includes the viewer itself, in join order: Ana, Bo, Chan.
    EXPECT_EQ(seenByC["names"], Json::array({"Ana", "Bo", "Chan"}));
    ASSERT_EQ(seenByC["people"].size(), 2u);
    // people excludes the viewer and follows join order, not distance: Ana at 50 km comes before
    // Bo at 45 km.
    EXPECT_EQ(seenByC["people"][0]["who"], toStd(talkWho(QStringLiteral("guest:gAna00001"))));
    EXPECT_EQ(seenByC["people"][0]["name"], "Ana");
    EXPECT_NEAR(seenByC["people"][0]["km"].get<double>(), 50, 0.5);
    EXPECT_NEAR(seenByC["people"][1]["km"].get<double>(), 45, 0.5);

    // Chan is beyond Ana's 10 km, and gave no address yet.
    const Json seenByA = a.listingWhere([](const Json& p) { return p["peers"].size() == 1; });
    EXPECT_EQ(seenByA["peers"][0]["endpoint"], toStd(endB));
    ASSERT_EQ(seenByA["people"].size(), 1u);
    EXPECT_EQ(seenByA["people"][0]["name"], "Bo");
    EXPECT_NEAR(seenByA["people"][0]["km"].get<double>(), 5, 0.1);

    // Chan moves onto Ana's place; the 0 km distance shows as 1.0 and Chan now falls inside Ana's
    // 10 km.
    c.send(placeMessage(home.lat, home.lng, 101, QStringLiteral("anon")));
    const Json moved = a.listingWhere([](const Json& p) { return p["people"].size() == 2; });
    EXPECT_EQ(moved["people"][1]["name"], "Chan");
    EXPECT_EQ(moved["people"][1]["km"], 1.0);

    b.send(placeMessage(near.lat, near.lng, 10, QStringLiteral("hide")));
    // Hiding counts only in the room "front".
    const Json still = a.listingWhere([](const Json& p) { return p["people"].size() == 2; });
    // In ride_9 the hide face changes nothing: Bo stays listed and its say is still written as
    // "Bo".
    EXPECT_EQ(still["people"][0]["name"], "Bo");
    b.send(relaySay(QStringLiteral("still heard here")));
    EXPECT_EQ(lineOf(b.nextOf("entry")).name, QStringLiteral("Bo"));
}

TEST(RelayPresence, ChangesKeepTheListAsAWholeListWouldShowIt) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const TripFix home = kDefaultFix;
    RelayJoin own =
        guestJoin(QStringLiteral("front"), QStringLiteral("Obi"), QStringLiteral("gObserve1"));
    // In "front" the face decides how a member is listed; the observer shows its name.
    own.face = QStringLiteral("name");
    auto observer = std::make_unique<RelayClient>(service);
    observer->join(own);

    // Places a member km north of home with the default radius and gives it an address.
    const auto joinAt = [&](RelayClient& client, const char* name, const char* guest,
                            const char* face, double km) {
        RelayJoin join = guestJoin(QStringLiteral("front"), QString::fromLatin1(name),
                                   QString::fromLatin1(guest));
        join.face = QString::fromLatin1(face);
        join.lat = northOf(home, km).lat;
        client.join(join);
        client.send(addrMessage(DeviceKey::generate().endpointId(),
                                QStringLiteral("addr-") + QString::fromLatin1(name)));
    };
    RelayClient ana(service), bo(service), chan(service);
    // With its default radius the observer sees Ana at 3.4 km and Chan at 8 km but not Bo at 20
    // km; Bo is anon and so is also left out of names.
    joinAt(ana, "Ana", "gAna00001", "name", 3.4);
    joinAt(bo, "Bo", "gBo000001", "anon", 20);
    joinAt(chan, "Chan", "gChan0001", "name", 8);
    {
        // Dara leaves when this client is destroyed at the end of the block, so the later lists no
        // longer hold it.
        RelayClient dara(service);
        joinAt(dara, "Dara", "gDara0001", "name", 1);
        ASSERT_FALSE(
            observer->listingWhere([](const Json& l) { return l["names"].size() == 4; }).is_null());
    }
    const TripFix chanNear = northOf(home, 0.2);
    // Chan moves to 0.2 km, which must show as 1.0, while Ana's 3.4 km shows as 3.0.
    chan.send(placeMessage(chanNear.lat, chanNear.lng, 10, QStringLiteral("name")));
    const Json moved = observer->listingWhere(
        [](const Json& l) { return l["people"].size() == 2 && l["people"][1]["km"] == 1.0; });
    // Whole kilometres, and never under one, in changes as in whole lists.
    ASSERT_FALSE(moved.is_null());
    EXPECT_EQ(moved["people"][0]["km"], 3.0);
    // The move keeps Chan's place in names.
    EXPECT_EQ(moved["names"], Json::array({"Obi", "Ana", "Chan"}));
    // Hiding in "front" takes Chan out of both people and names.
    chan.send(placeMessage(chanNear.lat, chanNear.lng, 10, QStringLiteral("hide")));
    // The observer's own wider radius brings Bo in.
    observer->send(placeMessage(home.lat, home.lng, 30, QStringLiteral("name")));
    const Json last = observer->listingWhere(
        [](const Json& l) { return l["people"].size() == 2 && l["names"].size() == 2; });
    ASSERT_FALSE(last.is_null());
    EXPECT_EQ(last["people"][1]["who"], toStd(talkWho(QStringLiteral("guest:gBo000001"))));
    EXPECT_EQ(last["people"][1]["name"], "");

    // After the welcome, presence came only as one member's change at a time.
    const QStringList heard = observer->heard();
    RoomRoster roster;
    for (const QString& text : heard) {
        const Json message = parseJson(text).value_or(Json());
        const QString type = jread::textOr(message, "type", QString());
        EXPECT_TRUE(type == QLatin1String("welcome") || type == QLatin1String("member") ||
                    type == QLatin1String("gone"))
            << text.toStdString();
        // Only the welcome carries whole lists; every later presence message is a single member or
        // gone change.
        EXPECT_FALSE(message.contains("people") && type != QLatin1String("welcome"));
        // The roster is fed the welcome whole and each later message as a change, the same way the
        // app reads them.
        if (type == QLatin1String("welcome"))
            roster.takeWhole(message);
        else
            roster.takeChange(message);
    }
    // The app's reader of the same messages holds the same lists.
    ASSERT_EQ(roster.near().size(), 2);
    EXPECT_EQ(toStd(roster.near()[1].who), last["people"][1]["who"]);
    EXPECT_EQ(roster.names(), (QStringList{QStringLiteral("Obi"), QStringLiteral("Ana")}));

    // A new connection of the observer, at the same place, is welcomed with the
    // whole lists; they hold what the changes built.
    observer.reset();
    // Ana no longer lists the observer.
    ASSERT_FALSE(ana.listingWhere([](const Json& l) { return l["names"].size() == 1; }).is_null());
    // The same place and 30 km radius as before, so the new welcome should match the last listing
    // built from changes.
    own.radius = 30;
    RelayClient again(service);
    const Json welcome = again.join(own);
    EXPECT_EQ(welcome["people"], last["people"]);
    EXPECT_EQ(welcome["peers"], last["peers"]);
    // Obi now comes after Ana, who was in the room before this new connection joined.
    EXPECT_EQ(welcome["names"], Json::array({"Ana", "Obi"}));
}

TEST(RelayPresence, LeavingIsTold) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    RelayClient a(service);
    a.join(guestJoin(QStringLiteral("ride_3"), QStringLiteral("Ana"), QStringLiteral("gAna00001")));
    {
        RelayClient b(service);
        // Bo leaves when this client is destroyed at the end of the block.
        b.join(
            guestJoin(QStringLiteral("ride_3"), QStringLiteral("Bo"), QStringLiteral("gBo000001")));
        EXPECT_FALSE(
            a.listingWhere([](const Json& p) { return p["people"].size() == 1; }).is_null());
    }
    const Json after = a.listingWhere([](const Json& p) { return p["people"].empty(); });
    // Once Bo's gone change has arrived, names holds only Ana again.
    EXPECT_EQ(after["names"], Json::array({"Ana"}));
}

TEST(RelayFront, FacesDecideNamesListingAndSaying) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // Outside "front" the face has no effect on the written name; in "front" an anon member's
    // lines are written as "Guest".
    const struct {
        const char* room;
        const char* face;
        const char* written;
    } cases[] = {
        {"front", "name", "Dara"},
        {"front", "anon", "Guest"},
        {"shop_2", "anon", "Dara"},
        {"shop_2", "hide", "Dara"},
    };
    for (const auto& c : cases) {
        RelayClient client(service);
        RelayJoin join = guestJoin(QString::fromLatin1(c.room), QStringLiteral("Dara"),
                                   QStringLiteral("gDara0001"));
        join.face = QString::fromLatin1(c.face);
        client.join(join);
        client.send(relaySay(QStringLiteral("hi")));
        // Each connection is a fresh client, and each say here is that client's first entry.
        EXPECT_EQ(lineOf(client.nextOf("entry")).name, QString::fromLatin1(c.written))
            << c.room << " " << c.face;
    }

    RelayClient shown(service), anon(service), hidden(service);
    const auto joinAs = [](RelayClient& client, const char* name, const char* guest,
                           const char* face) {
        RelayJoin join = guestJoin(QStringLiteral("front"), QString::fromLatin1(name),
                                   QString::fromLatin1(guest));
        join.face = QString::fromLatin1(face);
        client.join(join);
        client.send(addrMessage(DeviceKey::generate().endpointId(),
                                QStringLiteral("addr-") + QString::fromLatin1(name)));
    };
    joinAs(shown, "Sok", "gSok00001", "name");
    joinAs(anon, "Bopha", "gBopha001", "anon");
    joinAs(hidden, "Hidden", "gHide0001", "hide");

    // Only a member who shows its name is listed with its number and address.
    const Json seenByAnon = anon.listingWhere([](const Json& p) { return p["peers"].size() == 1; });
    EXPECT_EQ(seenByAnon["names"], Json::array({"Sok"}));
    ASSERT_EQ(seenByAnon["people"].size(), 1u);
    EXPECT_EQ(seenByAnon["people"][0]["name"], "Sok");
    EXPECT_EQ(seenByAnon["peers"][0]["name"], "Sok");
    EXPECT_EQ(seenByAnon["peers"][0]["addr"], "addr-Sok");
    // Sok sees the anon member in people with its tag but an empty name, and no peer entry for it.
    const Json seenByShown =
        shown.listingWhere([](const Json& p) { return p["people"].size() == 1; });
    EXPECT_EQ(seenByShown["peers"], Json::array());
    EXPECT_EQ(seenByShown["people"][0]["name"], "");
    EXPECT_EQ(seenByShown["people"][0]["who"], toStd(talkWho(QStringLiteral("guest:gBopha001"))));

    // A hidden member's say writes nothing: the frame it sends next reaches the
    // others with no entry before it.
    hidden.send(relaySay(QStringLiteral("secret")));
    hidden.send(swarmMessage(QStringLiteral("{}")));
    EXPECT_FALSE(anyOfType(before(shown, "swarm"), "entry"));
    // The room holds the two lines from above and then this one.
    shown.send(relaySay(QStringLiteral("visible")));
    // The two "front" lines from the cases above are 1 and 2; the hidden say wrote none, so this
    // line is 3.
    EXPECT_EQ(lineOf(shown.nextOf("entry")).seq, 3);
    // Nothing of the hidden member, not its address, tag or name, reached the others.
    const QString hiddenWho = talkWho(QStringLiteral("guest:gHide0001"));
    // Every text each other member received is searched for the hidden member's address, tag and
    // name.
    for (const RelayClient* other : {&shown, &anon})
        for (const QString& text : other->heard())
            EXPECT_FALSE(text.contains(QLatin1String("addr-Hidden")) || text.contains(hiddenWho) ||
                         text.contains(QLatin1String("Hidden")))
                << text.toStdString();
}

TEST(RelayLimits, SaysPerWindowAndMessageSize) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    RelayClient a(service);
    a.join(guestJoin(QStringLiteral("shop_1"), QStringLiteral("A"), QStringLiteral("gAAAAAAAA")));
    // 21 says in a row: the first 20 are written with seq 1 to 20, and the 21st gets a
    // rate_limited error.
    for (int i = 1; i <= 21; ++i)
        a.send(relaySay(QStringLiteral("say %1").arg(i)));
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(lineOf(a.nextOf("entry")).seq, i);
    EXPECT_EQ(a.next(), errorMessage("rate_limited"));
    // Moves fan out to the whole room, so they are limited too.
    for (int i = 0; i <= 10; ++i)
        a.send(placeMessage(11.5, 104.9, 10, QStringLiteral("anon")));
    EXPECT_EQ(a.nextOf("error"), errorMessage("rate_limited"));

    RelayClient b(service);
    b.join(guestJoin(QStringLiteral("shop_1"), QStringLiteral("B"), QStringLiteral("gBBBBBBBB")));
    // The size of the message with an empty pad is measured, then the pad is filled so the whole
    // message is exactly 16384 bytes.
    constexpr size_t kLimit = 16 * 1024;
    Json say = relaySay(QStringLiteral("big"));
    say["pad"] = "";
    const size_t bare = dumpJson(say).size();
    say["pad"] = std::string(kLimit - bare, 'p');
    ASSERT_EQ(dumpJson(say).size(), kLimit);
    b.send(say);
    // B is a separate member and not rate limited; its line follows A's 20 lines in shop_1, so it
    // is 21.
    EXPECT_EQ(lineOf(b.nextOf("entry")).seq, 21);
    say["pad"] = std::string(kLimit - bare + 1, 'p');
    b.send(say);
    // One byte more is refused as too_large, but the connection stays open: the next small say is
    // written as 22.
    EXPECT_EQ(b.next(), errorMessage("too_large"));
    b.send(relaySay(QStringLiteral("small again")));
    EXPECT_EQ(lineOf(b.nextOf("entry")).seq, 22);
}

TEST(RelayPing, SilentConnectionsAreDropped) {
    // Pings every 1000 ms, so a member that never answers is dropped within the test's waits.
    ServiceProcess service({QStringLiteral("--room-ping"), QStringLiteral("1000")});
    ASSERT_TRUE(service.started());
    RelayClient a(service);
    a.join(guestJoin(QStringLiteral("ride_1"), QStringLiteral("A"), QStringLiteral("gAAAAAAAA")));
    RelaySilentMember silent(service, guestJoin(QStringLiteral("ride_1"), QStringLiteral("S"),
                                                QStringLiteral("gSSSSSSSS")));
    ASSERT_TRUE(silent.joined());
    // A first lists the silent member, then lists no one once it is dropped.
    EXPECT_FALSE(a.listingWhere([](const Json& p) { return p["people"].size() == 1; }).is_null());
    EXPECT_TRUE(silent.waitDropped());
    EXPECT_FALSE(a.listingWhere([](const Json& p) { return p["people"].empty(); }).is_null());
    // A member that answers pings stays through them.
    a.send(relaySay(QStringLiteral("still here")));
    EXPECT_EQ(lineOf(a.nextOf("entry")).text, QStringLiteral("still here"));
}

TEST(RelayLog, LinesSurviveARestart) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    std::vector<TalkLine> lines;
    {
        // A leaves before the restart, so the new welcome can only come from the stored log.
        RelayClient a(service);
        a.join(
            guestJoin(QStringLiteral("shop_r"), QStringLiteral("A"), QStringLiteral("gAAAAAAAA")));
        for (const char* text : {"one", "two"}) {
            a.send(relaySay(QString::fromLatin1(text)));
            lines.push_back(lineOf(a.nextOf("entry")));
        }
    }
    // restart keeps the same database file, so the room log must come back unchanged.
    ASSERT_TRUE(service.restart());
    RelayClient b(service);
    const Json welcome = b.join(
        guestJoin(QStringLiteral("shop_r"), QStringLiteral("B"), QStringLiteral("gBBBBBBBB")));
    EXPECT_EQ(welcome["log"], Json::array({lines[0].toJson(), lines[1].toJson()}));
    b.send(relaySay(QStringLiteral("three")));
    lines.push_back(lineOf(b.nextOf("entry")));
    // The new line continues the numbering at 3 and links to the stored lines, so the whole chain
    // still checks.
    EXPECT_EQ(lines[2].seq, 3);
    EXPECT_TRUE(talkChecks(lines));
}
