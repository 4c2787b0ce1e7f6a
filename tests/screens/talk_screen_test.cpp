/*
 * Exercises TalkScreen, ChatScreen and FrontGate, plus the talk:: helper functions, against a
 * shared app state. TalkRig builds each screen with a TalkRigSeat in place of a real peer link;
 * the seat records every frame the room hands it and flips seatStarted when the room starts it, so
 * a test can wait for the room to link and then read the outgoing frames. Most tests put lines
 * into state through say and read widget text back by object name. Two tests run a local
 * QWebSocketServer as the relay, sending a welcome (and in one case an error) to move the room
 * into its live or failed states.
 */
#include "home/ui/front_gate.h"
#include "home/ui/home_screen.h"
#include "identity/ui/account_screen.h"
#include "identity/ui/sign_in_screen.h"
#include "screens/screen_rig.h"
#include "talk/talk_room.h"
#include "talk/talk_words.h"
#include "talk/ui/chat_screen.h"
#include "talk/ui/reply_mark.h"
#include "talk/ui/talk_message_model.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// A seat that never links and keeps the frames the room hands it.
class TalkRigSeat : public PeerSeat {
public:
    // Both pointers point into the owning TalkRig, which must outlive the seat; the seat owns
    // neither.
    TalkRigSeat(QStringList* sent, bool* started)
        : sent_(sent)
        , started_(started) {}
    // Sets the flag and finishes at once without calling either callback, so no peer frame or
    // address ever comes back through this seat.
    QCoro::Task<> start(FrameCallback, AddressCallback, std::optional<QByteArray>) override {
        *started_ = true;
        co_return;
    }
    void notePeers(const Json&) override {}
    void dialPeers(const Json&) override {}
    // Keeps every frame in order and ignores the optional target.
    void sendFrame(const QString& frame, const std::optional<QString>&) override {
        sent_->append(frame);
    }
    QCoro::Task<> close() override { co_return; }

private:
    QStringList* sent_;
    bool* started_;
};

struct TalkRig : ScreenRig {
    QStringList frames;
    // The room has linked its mesh and started the seat.
    bool seatStarted = false;

    // An empty base address; the relay tests replace the API with one aimed at their local server.
    TalkRig() {
        state.api = AuthApi(QString());
        state.locale = QStringLiteral("en");
    }
    // Each call of the maker builds a fresh seat sharing the same frames list and flag, so frames
    // from every room opened in one rig collect together.
    SeatMaker seats() {
        return [this] { return std::make_unique<TalkRigSeat>(&frames, &seatStarted); };
    }
    // Pushes the screen onto the rig's navigator and shows the window before returning it; fareKey
    // is passed through unchanged into the setup.
    TalkScreen* openTalk(const QString& room, std::optional<QString> fareKey = {}) {
        TalkSetup setup;
        setup.room = room;
        setup.title = QStringLiteral("Chat");
        setup.fareKey = std::move(fareKey);
        auto* screen = new TalkScreen(state, std::move(setup), seats()(), nav);
        nav->push(screen);
        window.show();
        return screen;
    }
    ChatScreen* openChat(const QString& place) {
        // The title "Shop" given here is the name a business reply carries, as the owned-shop test
        // checks.
        auto* screen =
            new ChatScreen(state, place, QStringLiteral("Shop"), std::nullopt, 0, seats()(), nav);
        nav->push(screen);
        window.show();
        return screen;
    }
    // Adds a line to state directly, in the front room unless told otherwise, with an empty last
    // argument.
    void say(const QString& kind, const QString& name, const QString& text,
             const QString& room = QStringLiteral("front")) {
        state.sendMessage(false, kind, name, room, text, QString());
    }
    bool enabled(const char* id) const { return find(id)->isEnabled(); }
};

// A minimal listing; pushing it into state.businesses is what makes the user the shop's owner in
// these tests.
BusinessListing shop(const char* id) {
    BusinessListing b;
    b.id = QString::fromLatin1(id);
    b.name = QStringLiteral("Noodle stall");
    return b;
}

} // namespace

// With chatFace "hide" in the front room, sending, voice and video are disabled while dialling
// stays open; picking the anonymous face re-enables sending.
TEST(TalkScreen, HidingInFrontLeavesOnlyTheCall) {
    QWebSocketServer relay(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost));
    QObject::connect(&relay, &QWebSocketServer::newConnection, [&relay] {
        QWebSocket* client = relay.nextPendingConnection();
        client->sendTextMessage(QStringLiteral(
            R"({"type":"welcome","log":[],"peers":[{"endpoint":"e1","addr":"a1","name":"Bo"}],"people":[],"names":["Bo"]})"));
    });
    TalkRig rig;
    // The room reaches the local relay through the API's base address, so the port must come from
    // the listening server.
    rig.state.api = AuthApi(QStringLiteral("http://127.0.0.1:%1").arg(relay.serverPort()));
    rig.state.chatFace = QStringLiteral("hide");
    TalkScreen* screen = rig.openTalk(QStringLiteral("front"));
    QSignalSpy changed(&screen->room(), &TalkRoom::changed);
    // Waits one changed signal at a time until the welcome has made the room live and given it a
    // peer address; each wait fails the test if no signal arrives within QSignalSpy's timeout.
    while (!screen->room().live() || screen->room().peerAddresses().empty())
        ASSERT_TRUE(changed.wait());

    for (const char* id : {"send_chat", "talk_voice", "talk_video"})
        EXPECT_FALSE(rig.enabled(id)) << id;
    EXPECT_TRUE(rig.enabled("talk_dial"));
    EXPECT_TRUE(rig.shown("chat_hidden"));
    EXPECT_EQ(rig.textOf("chat_hidden"), QStringLiteral("You are not in this chat."));
    // The names line comes from the welcome's names list.
    EXPECT_EQ(rig.textOf("chat_names"), QStringLiteral("Bo"));

    rig.click("chat_face_anon");
    EXPECT_TRUE(rig.enabled("send_chat"));
    EXPECT_FALSE(rig.shown("chat_hidden"));
}

TEST(TalkScreen, RadiusWords) {
    struct Case {
        double km;
        LocaleCode lang;
        const char* words;
    };
    // Traced: 101 km reads as the whole-country phrase; 10.4 rounds to 10 km and 10.5 to 11 km, so
    // halves round up; Khmer uses its own whole-country phrase and unit.
    for (const Case& c :
         {Case{101, LocaleCode::en, "All of Cambodia"}, Case{10.4, LocaleCode::en, "10 km"},
          Case{10.5, LocaleCode::en, "11 km"}, Case{101, LocaleCode::km, "ទូទាំងកម្ពុជា"},
          Case{3, LocaleCode::km, "3 គីឡូម៉ែត្រ"}})
        EXPECT_EQ(talk::_radiusWords(c.lang, c.km), QString::fromUtf8(c.words)) << c.km;

    TalkRig rig;
    rig.state.chatRadiusKm = 101;
    rig.openTalk(QStringLiteral("front"));
    EXPECT_EQ(rig.textOf("chat_radius"), QStringLiteral("All of Cambodia"));
    // The radius label follows setChatRadius without reopening the screen.
    rig.state.setChatRadius(10.4);
    EXPECT_EQ(rig.textOf("chat_radius"), QStringLiteral("10 km"));
}

// Only the newest voice or video line counts, and a later text line does not clear the notice; a
// "close" as the newest call line hides it.
TEST(TalkScreen, TheNewestVoiceOrVideoLineDecidesTheCallNotice) {
    {
        TalkRig rig;
        rig.openTalk(QStringLiteral("front"));
        rig.say(QStringLiteral("voice"), QStringLiteral("Dara"), QStringLiteral("open"));
        rig.say(QStringLiteral("video"), QStringLiteral("Dara"), QStringLiteral("close"));
        EXPECT_FALSE(rig.shown("talk_call"));
    }
    {
        TalkRig rig;
        rig.openTalk(QStringLiteral("front"));
        rig.say(QStringLiteral("video"), QStringLiteral("Dara"), QStringLiteral("close"));
        rig.say(QStringLiteral("voice"), QStringLiteral("Dara"), QStringLiteral("open"));
        rig.say(QStringLiteral("text"), QStringLiteral("Dara"), QStringLiteral("hello"));
        EXPECT_TRUE(rig.shown("talk_call"));
        EXPECT_EQ(rig.textOf("talk_call"), QStringLiteral("Dara started voice"));
    }
}

// An empty room shows the empty placeholder and no proof note; once a line exists the note says
// the chain checks out.
TEST(TalkScreen, ProofNoteOnlyForAWholeChainWithMessages) {
    TalkRig rig;
    rig.openTalk(QStringLiteral("front"));
    EXPECT_FALSE(rig.shown("talk_proof"));
    EXPECT_TRUE(rig.shown("talk_empty"));
    rig.say(QStringLiteral("text"), QStringLiteral("Dara"), QStringLiteral("hello"));
    EXPECT_TRUE(rig.shown("talk_proof"));
    EXPECT_EQ(rig.textOf("talk_proof"), QStringLiteral("This chat checks out"));
    // Changing a stored line's text in place, without messageEdited, makes the chain fail its
    // check, and the note disappears.
    rig.state.messages.back().text = QStringLiteral("changed");
    rig.state.notifyListeners();
    EXPECT_FALSE(rig.shown("talk_proof"));
}

TEST(TalkScreen, AGrowingRoomKeepsItsCardsAndAChangedOneRedraws) {
    TalkRig rig;
    rig.openTalk(QStringLiteral("front"));
    const QAbstractItemModel* model = rig.find<QListView>("talk_messages")->model();
    auto cards = [model] {
        // Flushes posted events first so any updates the model has queued land before rows are
        // read.
        QCoreApplication::sendPostedEvents();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    };
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    // A burst of lines, as a welcome brings them, then one more.
    for (const char* text : {"one", "two"})
        rig.say(QStringLiteral("text"), QStringLiteral("Dara"), QString::fromLatin1(text));
    ASSERT_EQ(cards(), QStringList({QStringLiteral("Dara: one"), QStringLiteral("Dara: two")}));
    // The two quick lines arrive as one insertion, not two.
    EXPECT_EQ(inserts.count(), 1);
    rig.say(QStringLiteral("text"), QStringLiteral("Dara"), QStringLiteral("three"));
    EXPECT_EQ(cards().size(), 3);
    EXPECT_EQ(inserts.count(), 2);
    // rowsInserted carries (parent, first, last); the first new row is 2, so the third line is
    // appended rather than the list rebuilt.
    EXPECT_EQ(inserts.last().at(1).toInt(), 2);
    EXPECT_EQ(resets.count(), 0);

    QSignalSpy redraws(model, &QAbstractItemModel::dataChanged);
    rig.state.messages.front().text = QStringLiteral("edited");
    // messageEdited redraws just that row: one dataChanged and still no reset.
    rig.state.messageEdited(0);
    EXPECT_EQ(cards(), QStringList({QStringLiteral("Dara: edited"), QStringLiteral("Dara: two"),
                                    QStringLiteral("Dara: three")}));
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    rig.state.messages.clear();
    rig.state.notifyListeners();
    EXPECT_TRUE(cards().isEmpty());
    // Emptying the messages is the one case that resets the model, and the empty placeholder
    // returns.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(rig.shown("talk_empty"));
}

// The reply-as-business button shows only in a shop present in state.businesses; the reply trims
// surrounding spaces, is tagged asBusiness and carries the screen title as its name.
TEST(TalkScreen, ReplyAsTheBusinessOnlyInOwnedShops) {
    TalkRig rig;
    rig.state.businesses.push_back(shop("shop1"));
    rig.openChat(QStringLiteral("shop1"));
    EXPECT_TRUE(rig.shown("reply_chat"));
    rig.find<QLineEdit>("talk_field")->setText(QStringLiteral("  Open until nine  "));
    rig.click("reply_chat");
    const std::vector<ChatMessage> thread = rig.state.thread(QStringLiteral("shop1"));
    ASSERT_EQ(thread.size(), 1u);
    EXPECT_TRUE(thread[0].asBusiness);
    EXPECT_EQ(thread[0].name, QStringLiteral("Shop"));
    EXPECT_EQ(thread[0].text, QStringLiteral("Open until nine"));

    rig.nav->popToFirst();
    rig.openChat(QStringLiteral("shop2"));
    EXPECT_FALSE(rig.shown("reply_chat"));
}

// Traced: a sample of 301 reads as slow at 6 min, 300 as fast at 5 min, so the cut falls between
// them and partial minutes round up; the mark re-reads its samples on each notification.
TEST(TalkScreen, ReplyMarkOfASlowShop) {
    TalkRig rig;
    rig.state.businesses.push_back(shop("shop1"));
    rig.state.replySamples.set(QStringLiteral("shop1"), {301});
    ReplyMark mark(rig.state, QStringLiteral("shop1"));
    EXPECT_EQ(mark.text(), QStringLiteral("Slow reply · 6 min · Working hours 08–21"));
    EXPECT_EQ(mark.dot(), QColor(0xFFB42318));
    rig.state.replySamples.set(QStringLiteral("shop1"), {300});
    rig.state.notifyListeners();
    EXPECT_EQ(mark.text(), QStringLiteral("Fast reply · 5 min · Working hours 08–21"));
    EXPECT_EQ(mark.dot(), QColor(0xFF1B7F3A));
}

TEST(TalkScreen, WhoseMessageAndWhoSpeaks) {
    TalkRig rig;
    rig.state.session = Session{
        QStringLiteral("u1"), QStringLiteral("key"), QStringLiteral("A"), QStringLiteral("a"), {}};
    // A line with no who tag counts as mine when its name matches the session's display name.
    ChatMessage untagged;
    untagged.name = QStringLiteral("A");
    EXPECT_TRUE(talk::_mine(rig.state, untagged));
    ChatMessage business = untagged;
    business.asBusiness = true;
    // Speaking as the business makes a line not mine even with a matching name.
    EXPECT_FALSE(talk::_mine(rig.state, business));
    ChatMessage other;
    other.who = QStringLiteral("abc");
    other.name = QStringLiteral("A");
    // A who tag that is not the signed-in user's outweighs a matching name.
    EXPECT_FALSE(talk::_mine(rig.state, other));

    const QList<ChatNear> near{{QStringLiteral("abc"), 0, QString()},
                               {QStringLiteral("def"), 7, QStringLiteral("Bo")}};
    const QString front = QStringLiteral("front");
    // In the front room the speaker comes from the nearby list: an entry with no name and 0 km
    // reads as under a kilometre, a named entry gives its name.
    EXPECT_EQ(talk::_speaker(rig.state, front, near, other), QStringLiteral("Under 1 km"));
    other.who = QStringLiteral("def");
    EXPECT_EQ(talk::_speaker(rig.state, front, near, other), QStringLiteral("Bo"));
    // Outside the front room the nearby list is ignored and the line's own name is used.
    EXPECT_EQ(talk::_speaker(rig.state, QStringLiteral("shop1"), near, other), QStringLiteral("A"));
    EXPECT_EQ(talk::_away(LocaleCode::en, 12), QStringLiteral("12 km away"));
    EXPECT_EQ(talk::_away(LocaleCode::km, 12), QStringLiteral("ចម្ងាយ 12 គ.ម"));

    other.kind = QStringLiteral("price");
    other.text = QStringLiteral("ask 2.50 driver");
    // A price line "ask <amount> <side>" becomes a proposal sentence naming the side; "allow
    // <amount> <side>" becomes the allowed note.
    EXPECT_EQ(
        talk::_bubble(rig.state, front, near, other),
        QStringLiteral(
            "Bo: Driver proposes $2.50. The app price applies until the other side allows it."));
    other.text = QStringLiteral("allow 2.50 driver");
    EXPECT_EQ(talk::_bubble(rig.state, front, near, other), QStringLiteral("Bo: $2.50 allowed"));
}

// Proposing 2.50 on the fare panel leaves a pending customer ask in state, one "price" line in the
// thread, one matching frame through the seat and a card marked as mine; the pay button stays
// hidden while the ask is only pending.
TEST(TalkScreen, ProposingOnThePanelSendsAPriceLineThroughTheRoom) {
    TalkRig rig;
    rig.state.chatFace = QStringLiteral("name");
    rig.state.session = Session{QStringLiteral("u1"),
                                QStringLiteral("key"),
                                QStringLiteral("Dara"),
                                QStringLiteral("dara"),
                                {}};
    rig.openTalk(QStringLiteral("front"), QStringLiteral("front"));
    // Spins the event loop until the room has started its seat, so the room is linked before the
    // proposal is made.
    while (!rig.seatStarted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(rig.textOf("talk_price"), QStringLiteral("App price  $0.00"));

    rig.find<QLineEdit>("fare_field_front")->setText(QStringLiteral("2.50"));
    rig.click("fare_propose_front");

    const auto ask = rig.state.askFor(QStringLiteral("front"));
    ASSERT_TRUE(ask && ask->pending);
    EXPECT_EQ(ask->pending->usd, 2.5);
    EXPECT_EQ(ask->pending->side, QStringLiteral("customer"));
    const std::vector<ChatMessage> thread = rig.state.thread(QStringLiteral("front"));
    ASSERT_EQ(thread.size(), 1u);
    EXPECT_EQ(thread[0].kind, QStringLiteral("price"));
    EXPECT_EQ(thread[0].text, QStringLiteral("ask 2.50 customer"));
    ASSERT_EQ(rig.frames.size(), 1);
    // A frame that fails to parse becomes an empty Json, and the field checks below then fail.
    const Json frame = parseJson(rig.frames[0]).value_or(Json());
    EXPECT_EQ(frame.value("kind", ""), "price");
    EXPECT_EQ(frame.value("text", ""), "ask 2.50 customer");
    QCoreApplication::sendPostedEvents();
    const QAbstractItemModel* cards = rig.find<QListView>("talk_messages")->model();
    ASSERT_EQ(cards->rowCount(), 1);
    EXPECT_TRUE(cards->index(0, 0).data(TalkMessageModel::MineRole).toBool());
    EXPECT_EQ(cards->index(0, 0).data().toString(),
              QStringLiteral("Dara: Customer proposes $2.50. The app price applies "
                             "until the other side allows it."));
    EXPECT_FALSE(rig.shown("front_pay"));
}

// The gate shows a spinner and has no talk screen until state.ready is set and listeners are
// notified; after that it hosts the front-room chat and routes to sign-in, account, payment and
// the market.
TEST(TalkScreen, FrontGateOpensTheFrontRoomAndItsActions) {
    TalkRig rig;
    rig.state.ready = false;
    auto* gate = new FrontGate(rig.state, rig.nav, rig.seats());
    // The gate replaces the root page and is recorded as the rig's home.
    rig.nav->replace(gate);
    rig.home = gate;
    rig.window.show();
    EXPECT_TRUE(rig.shown("front_gate_spinner"));
    EXPECT_EQ(gate->talk(), nullptr);
    rig.state.ready = true;
    rig.state.notifyListeners();
    ASSERT_NE(gate->talk(), nullptr);
    EXPECT_EQ(rig.textOf("title_text"), QStringLiteral("Chat"));
    EXPECT_TRUE(rig.shown("talk_price"));
    EXPECT_TRUE(rig.shown("open_market"));
    EXPECT_FALSE(rig.shown("chat_account"));

    rig.click("open_sign_in");
    ASSERT_EQ(rig.nav->depth(), 2);
    EXPECT_NE(qobject_cast<SignInScreen*>(rig.nav->top()), nullptr);
    rig.state.session = Session{QStringLiteral("u1"),
                                QStringLiteral("key"),
                                QStringLiteral("Dara"),
                                QStringLiteral("dara"),
                                {}};
    rig.state.notifyListeners();
    // A session arriving while sign-in is open pops back to the gate, which then hides its sign-in
    // button.
    rig.waitForDepth(1);
    EXPECT_FALSE(rig.shown("open_sign_in"));

    rig.click("chat_account");
    ASSERT_NE(qobject_cast<AccountScreen*>(rig.nav->top()), nullptr);
    rig.click("sign_out");
    // Signing out from the account screen returns straight to the gate.
    EXPECT_EQ(rig.nav->depth(), 1);
    EXPECT_TRUE(rig.shown("open_sign_in"));

    rig.state.proposeFare(QStringLiteral("front"), QStringLiteral("driver"), 0, 4);
    // A driver proposal of 4 followed by allowFare is what makes the pay button appear.
    rig.state.allowFare(QStringLiteral("front"));
    ASSERT_TRUE(rig.shown("front_pay"));
    rig.click("front_pay");
    ASSERT_TRUE(rig.state.booking);
    EXPECT_EQ(rig.state.booking->kind, BookKind::goods);
    EXPECT_EQ(rig.state.booking->amountUsd, 4);
    EXPECT_EQ(rig.state.booking->detail, QStringLiteral("front"));
    EXPECT_EQ(rig.state.booking->title, QStringLiteral("Chat"));
    // Paying builds a goods booking from the allowed amount, the room key and the chat title, and
    // pushes one page on top of the gate.
    EXPECT_EQ(rig.nav->depth(), 2);

    rig.nav->popToFirst();
    rig.click("open_market");
    EXPECT_NE(qobject_cast<HomeScreen*>(rig.nav->top()), nullptr);
}

// Tip choices appear only once a booking is set, starting at the 0.00 choice.
TEST(TalkScreen, TipChoicesShowForATippableBookingAndSetTheTip) {
    TalkRig rig;
    rig.openTalk(QStringLiteral("front"), QStringLiteral("front"));
    EXPECT_FALSE(rig.shown("tip_choices"));
    Booking ride;
    ride.title = QStringLiteral("Tuk-tuk");
    ride.amountUsd = 3;
    rig.state.setBooking(ride);
    ASSERT_TRUE(rig.shown("tip_choices"));
    EXPECT_TRUE(rig.find<QPushButton>("tip_0.00")->isChecked());

    rig.click("tip_2.00");
    EXPECT_EQ(rig.state.tipUsd, 2);
    // Preset choices are exclusive: checking 2.00 unchecks 0.00.
    EXPECT_TRUE(rig.find<QPushButton>("tip_2.00")->isChecked());
    EXPECT_FALSE(rig.find<QPushButton>("tip_0.00")->isChecked());

    auto* other = rig.find<QLineEdit>("tip_custom");
    other->setText(QStringLiteral("1.2.3"));
    emit other->returnPressed();
    // Unparseable custom text sets the tip back to 0 rather than keeping 2.
    EXPECT_EQ(rig.state.tipUsd, 0);
    other->setText(QStringLiteral("0.75"));
    emit other->returnPressed();
    EXPECT_EQ(rig.state.tipUsd, 0.75);
    // A custom amount leaves no preset checked, the 0.00 one included.
    EXPECT_FALSE(rig.find<QPushButton>("tip_0.00")->isChecked());
}

TEST(TalkScreen, RelayErrorsAndWaitingLinesAreShownInBothLanguages) {
    QWebSocketServer relay(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost));
    QObject::connect(&relay, &QWebSocketServer::newConnection, [&relay] {
        QWebSocket* client = relay.nextPendingConnection();
        client->sendTextMessage(QStringLiteral(R"({"type":"welcome","log":[]})"));
        client->sendTextMessage(QStringLiteral(R"({"type":"error","error":"rate_limited"})"));
    });
    TalkRig rig;
    rig.state.api = AuthApi(QStringLiteral("http://127.0.0.1:%1").arg(relay.serverPort()));
    TalkScreen* screen = rig.openTalk(QStringLiteral("shop_1"));
    QSignalSpy changed(&screen->room(), &TalkRoom::changed);
    // Waits signal by signal until the relay's error frame reaches the room.
    while (screen->room().relayError().isEmpty())
        ASSERT_TRUE(changed.wait());
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.shown("talk_relay_error"));
    EXPECT_EQ(rig.textOf("talk_relay_error"),
              QStringLiteral("Too many messages in a short time. Wait a moment, then send again."));
    // The relay error text follows the locale toggle, so the room keeps the code rather than the
    // finished words.
    rig.state.toggleLocale();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.textOf("talk_relay_error"),
              QStringLiteral("សារច្រើនពេកក្នុងពេលខ្លី។ សូមរង់ចាំបន្តិច រួចផ្ញើម្ដងទៀត។"));

    ChatMessage waiting;
    waiting.text = QStringLiteral("hi");
    waiting.name = QStringLiteral("Bo");
    waiting.pending = true;
    // A line still pending gets a not-sent note in the current locale, Khmer here because the
    // locale was toggled once.
    EXPECT_EQ(talk::_bubble(rig.state, QStringLiteral("shop_1"), {}, waiting),
              QStringLiteral("Bo: hi (មិនទាន់ផ្ញើ)"));
    rig.state.toggleLocale();
    EXPECT_EQ(talk::_bubble(rig.state, QStringLiteral("shop_1"), {}, waiting),
              QStringLiteral("Bo: hi (not sent yet)"));
    // Every code, the unknown "anything" included, has different English and Khmer words.
    for (const char* code : {"too_large", "unauthorized", "room_invalid", "anything"})
        EXPECT_NE(talk::_relayErrorWords(LocaleCode::en, QString::fromLatin1(code)),
                  talk::_relayErrorWords(LocaleCode::km, QString::fromLatin1(code)));
}
