/*
 * Tests the `Handset` call state machine. A `Rig` is one handset with `TestGear` on a `PartyLine`,
 * plus a bare `MemoryPhoneLink` peer that records every signal and audio packet it receives.
 * `reach` drives the handset into a starting phase and `fire` applies one event. The table test
 * then checks the resulting phase, fault, the last op the peer received, and the call log. Further
 * tests cover dial preconditions, stray calls and packets, jitter ordering across sequence wrap,
 * muting, second counting, and gear failures. `SlowLink` covers invite results that arrive after a
 * hangup, and other tests cover a peer that vanishes and refusing calls when nothing can show
 * them.
 */
#include "phone_rig.h"

#include "phone/audio_packet.h"
#include "phone/phone_text.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The call id the peer uses for its invitations. Signals carrying any other id belong to a
// different call.
const QString kCall = QStringLiteral("0000abcd");

// One handset on a party line with a bare link as its peer.
struct Rig {
    PartyLine line;
    QString own = endpointOf('\1');
    QString far = endpointOf('\2');
    MemoryPhoneLink peer{line, far};
    std::vector<PhoneSignal> got;
    std::vector<QByteArray> audio;
    std::vector<CallRecord> log;
    std::vector<PhoneContact> contacts;
    MemoryPhoneLink* link = nullptr;
    TestGear* gear = nullptr;
    std::unique_ptr<Handset> h;

    // Both links join the line before anything starts. The hooks record remembered contacts and
    // logged calls, and the peer records what it is sent. With `open` false the handset's line
    // stays unopened. The 45 s ring time keeps timeouts from firing except in rows that pass a
    // short one.
    explicit Rig(std::chrono::milliseconds ringTime = 45s, bool open = true) {
        auto l = std::make_unique<MemoryPhoneLink>(line, own);
        auto g = std::make_unique<TestGear>();
        link = l.get();
        gear = g.get();
        line.add(link);
        line.add(&peer);
        PhoneHooks hooks{{},
                         [this](const PhoneContact& c) { contacts.push_back(c); },
                         [this](const CallRecord& r) { log.push_back(r); }};
        h = std::make_unique<Handset>(std::move(g), std::move(l), std::move(hooks));
        h->ringTime = ringTime;
        h->setAnswering(true);
        QCoro::waitFor(
            peer.start([this](const QString&, const QByteArray& b) { audio.push_back(b); }, {},
                       [this](const PhoneSignal& s) { got.push_back(s); }, {}, QByteArray()));
        if (open)
            QCoro::waitFor(h->openLine(own, QByteArray(32, '\7')));
    }
    // The handset is destroyed before any other member, while the line and peer it talks to still
    // exist.
    ~Rig() { h.reset(); }

    void send(const QString& op, const QString& call = kCall) { peer.reply(call, own, op); }
    // The peer invites the handset under `kCall`, calling itself `Dara` with address `RkFS`.
    void invite(const QString& call = kCall) {
        QCoro::waitFor(peer.invite(QStringLiteral("T1dO"), call, own, QStringLiteral("Dara"),
                                   QStringLiteral("RkFS")));
    }
    void dial() {
        QCoro::waitFor(
            h->dial({far, QStringLiteral("RkFS"), QStringLiteral("Vann")}, QStringLiteral("Me")));
    }
    // An empty string means the peer has received nothing.
    QString lastOp() const { return got.empty() ? QString() : got.back().op; }
};

enum class From { dialing, ringing, liveOut, liveIn };
enum class Event {
    sigAccept,
    sigDecline,
    sigBusy,
    sigHangup,
    timeout,
    hangup,
    accept,
    decline,
    close
};

void reach(Rig& r, From from) {
    // `liveOut` is an outgoing dial accepted by the peer. It must use the handset's own call id,
    // or the accept is ignored.
    if (from == From::dialing || from == From::liveOut) {
        r.dial();
        if (from == From::liveOut)
            r.send(QStringLiteral("accept"), r.h->callId());
    } else {
        r.invite();
        if (from == From::liveIn)
            r.h->accept();
    }
}

void fire(Rig& r, Event e) {
    // The id is read before the event, so peer signals target the current call.
    const QString call = r.h->callId();
    switch (e) {
    case Event::sigAccept:
        return r.send(QStringLiteral("accept"), call);
    case Event::sigDecline:
        return r.send(QStringLiteral("decline"), call);
    case Event::sigBusy:
        return r.send(QStringLiteral("busy"), call);
    case Event::sigHangup:
        return r.send(QStringLiteral("hangup"), call);
    case Event::timeout:
        // Relies on the Rig's 10 ms ring time for timeout rows and waits until the handset falls
        // back to idle.
        waitFor(*r.h, [&] { return r.h->phase() == CallPhase::idle; });
        return;
    case Event::hangup:
        return r.h->hangup();
    case Event::accept:
        return r.h->accept();
    case Event::decline:
        return r.h->decline();
    case Event::close:
        QCoro::waitFor(r.h->closeLine());
        return;
    }
}

TEST(Handset, TransitionTable) {
    struct Row {
        From from;
        Event event;
        CallPhase to;
        PhoneFault fault;
        std::optional<CallWay> logged;
        // An empty `logged` means no record is written. `sent` is empty when the peer received
        // nothing, as in rows that begin with the peer's own invitation.
        const char* sent; // the last op the peer received
    };
    using CW = CallWay;
    using PF = PhoneFault;
    const Row rows[] = {
        {From::dialing, Event::sigAccept, CallPhase::live, PF::none, {}, "invite"},
        {From::dialing, Event::sigDecline, CallPhase::idle, PF::declined, CW::outgoing, "invite"},
        {From::dialing, Event::sigBusy, CallPhase::idle, PF::busy, CW::outgoing, "invite"},
        {From::dialing, Event::timeout, CallPhase::idle, PF::timeout, CW::outgoing, "hangup"},
        {From::dialing, Event::hangup, CallPhase::idle, PF::none, CW::outgoing, "hangup"},
        {From::dialing, Event::sigHangup, CallPhase::idle, PF::none, CW::outgoing, "invite"},
        {From::dialing, Event::accept, CallPhase::dialing, PF::none, {}, "invite"},
        {From::liveOut, Event::sigHangup, CallPhase::idle, PF::none, CW::outgoing, "invite"},
        {From::liveIn, Event::sigHangup, CallPhase::idle, PF::none, CW::incoming, "accept"},
        {From::liveOut, Event::sigDecline, CallPhase::live, PF::none, {}, "invite"},
        {From::ringing, Event::accept, CallPhase::live, PF::none, {}, "accept"},
        {From::ringing, Event::hangup, CallPhase::idle, PF::none, CW::missed, "decline"},
        {From::ringing, Event::decline, CallPhase::idle, PF::none, CW::missed, "decline"},
        {From::ringing, Event::timeout, CallPhase::idle, PF::timeout, CW::missed, "hangup"},
        {From::ringing, Event::sigHangup, CallPhase::idle, PF::none, CW::missed, ""},
        {From::ringing, Event::sigAccept, CallPhase::ringing, PF::none, {}, ""},
        {From::liveOut, Event::hangup, CallPhase::idle, PF::none, CW::outgoing, "hangup"},
        {From::liveIn, Event::hangup, CallPhase::idle, PF::none, CW::incoming, "hangup"},
        {From::ringing, Event::close, CallPhase::idle, PF::none, CW::missed, "decline"},
        {From::liveIn, Event::close, CallPhase::idle, PF::none, CW::incoming, "hangup"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n++);
        Rig r(row.event == Event::timeout ? 10ms : 45s);
        reach(r, row.from);
        fire(r, row.event);
        EXPECT_EQ(r.h->phase(), row.to);
        EXPECT_EQ(r.h->fault(), row.fault);
        EXPECT_EQ(r.lastOp(), QLatin1String(row.sent));
        ASSERT_EQ(r.log.size(), row.logged ? 1u : 0u);
        if (row.logged) {
            EXPECT_EQ(r.log[0].way, *row.logged);
            EXPECT_EQ(r.log[0].endpoint, r.far);
            // No live time was counted, so both the record and the display show 0 seconds, and the
            // ring tone has been stopped.
            EXPECT_EQ(r.log[0].seconds, 0);
            EXPECT_EQ(r.h->seconds(), 0);
            EXPECT_EQ(r.gear->rings.back(), QString());
        }
        if (row.event == Event::close) {
            // Closing the line ends the call and marks the wire absent.
            EXPECT_EQ(r.h->wire(), Wire::absent);
        }
    }
}

TEST(Handset, RingTonesAndWire) {
    Rig closed(45s, false);
    // A handset whose line was never opened reports its wire as still starting.
    EXPECT_EQ(closed.h->wire(), Wire::starting);
    Rig r;
    EXPECT_EQ(r.h->wire(), Wire::up);
    // The memory link reports no address, so the card is `mivo1` and the endpoint only.
    EXPECT_EQ(r.h->card(), QStringLiteral("mivo1 ") + r.own);
    r.dial();
    // Dialing plays the outgoing ring and sends one invite carrying the caller's name and the new
    // call id. The callee's contact name is shown.
    EXPECT_EQ(r.gear->rings, QStringList{QStringLiteral("out")});
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].op, QStringLiteral("invite"));
    EXPECT_EQ(r.got[0].name, QStringLiteral("Me"));
    EXPECT_EQ(r.got[0].call, r.h->callId());
    EXPECT_EQ(r.h->shownPeer(), QStringLiteral("Vann"));
    r.send(QStringLiteral("accept"), r.h->callId());
    // The peer's accept stops the ring, opens the gear once and remembers the callee with its
    // address.
    EXPECT_EQ(r.gear->rings.back(), QString());
    EXPECT_EQ(r.gear->ups, 1);
    ASSERT_EQ(r.contacts.size(), 1u);
    EXPECT_EQ(r.contacts[0].endpoint, r.far);
    EXPECT_EQ(r.contacts[0].addr, QStringLiteral("RkFS"));

    Rig in;
    in.invite();
    EXPECT_EQ(in.gear->rings, QStringList{QStringLiteral("in")});
    EXPECT_EQ(in.h->peerAddress(), QStringLiteral("RkFS"));
    EXPECT_EQ(in.h->way(), CallWay::incoming);
}

TEST(Handset, DialChecks) {
    struct Row {
        const char* name;
        PhoneFault fault;
    };
    // Each refused dial leaves the phase unchanged and sends nothing. Busy is an incoming call
    // already ringing. An own or empty endpoint is `self`, an unopened line is `offline`, and a
    // missing address is `unreachable`.
    for (const Row& row : {Row{"busy", PhoneFault::busy}, Row{"own", PhoneFault::self},
                           Row{"empty", PhoneFault::self}, Row{"offline", PhoneFault::offline},
                           Row{"noaddr", PhoneFault::unreachable}}) {
        SCOPED_TRACE(row.name);
        const QString name = QLatin1String(row.name);
        Rig r(45s, name != QLatin1String("offline"));
        PhoneAddress to{r.far, QStringLiteral("RkFS"), QString()};
        if (name == QLatin1String("busy"))
            r.invite();
        if (name == QLatin1String("own"))
            to.endpoint = r.own;
        if (name == QLatin1String("empty"))
            to.endpoint.clear();
        if (name == QLatin1String("noaddr"))
            to.addr.clear();
        const CallPhase before = r.h->phase();
        const size_t sent = r.got.size();
        QCoro::waitFor(r.h->dial(to, QString()));
        EXPECT_EQ(r.h->fault(), row.fault);
        EXPECT_EQ(r.h->phase(), before);
        EXPECT_EQ(r.got.size(), sent);
    }
}

TEST(Handset, UnreachablePeer) {
    Rig r;
    // Endpoint 3 has no link on the line, so the invite fails. The call is logged as outgoing
    // under the shortened endpoint.
    QCoro::waitFor(r.h->dial({endpointOf('\3'), QStringLiteral("QUJD"), QString()}, QString()));
    EXPECT_EQ(r.h->phase(), CallPhase::idle);
    EXPECT_EQ(r.h->fault(), PhoneFault::unreachable);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].way, CallWay::outgoing);
    EXPECT_EQ(r.log[0].name, phoneShort(endpointOf('\3')));
}

TEST(Handset, OtherCallsAreBusyOrIgnored) {
    Rig r;
    r.invite();
    MemoryPhoneLink other(r.line, endpointOf('\4'));
    r.line.add(&other);
    std::vector<PhoneSignal> otherGot;
    QCoro::waitFor(
        other.start({}, {}, [&](const PhoneSignal& s) { otherGot.push_back(s); }, {}, {}));
    // A second invitation while ringing is answered `busy` under that caller's call id, and the
    // ringing call keeps its peer and id.
    QCoro::waitFor(
        other.invite(QString(), QStringLiteral("11112222"), r.own, QString(), QString()));
    ASSERT_EQ(otherGot.size(), 1u);
    EXPECT_EQ(otherGot[0].op, QStringLiteral("busy"));
    EXPECT_EQ(otherGot[0].call, QStringLiteral("11112222"));
    EXPECT_EQ(r.h->phase(), CallPhase::ringing);
    EXPECT_EQ(r.h->peer(), r.far);
    EXPECT_EQ(r.h->callId(), kCall);
    // A hangup for another call, or from another peer, leaves the call alone.
    r.send(QStringLiteral("hangup"), QStringLiteral("99999999"));
    other.reply(kCall, r.own, QStringLiteral("hangup"));
    EXPECT_EQ(r.h->phase(), CallPhase::ringing);

    Rig d;
    d.dial();
    // An accept under a wrong call id, or from a third endpoint under the right id, leaves the
    // dial waiting.
    d.send(QStringLiteral("accept"), QStringLiteral("99999999"));
    MemoryPhoneLink third(d.line, endpointOf('\5'));
    d.line.add(&third);
    third.reply(d.h->callId(), d.own, QStringLiteral("accept"));
    EXPECT_EQ(d.h->phase(), CallPhase::dialing);
}

QByteArray packet(quint16 seq) {
    // Every byte of the frame is the low byte of `seq`, so played frames reveal their order.
    return packAudio(seq, QByteArray(160, char(seq & 0xff)));
}

// The first byte of each frame the gear heard, after `ticks` play ticks.
std::vector<int> playedAfter(Rig& r, int ticks) {
    // `_play` is called directly, one tick per call, instead of waiting for its timer.
    for (int i = 0; i < ticks; ++i)
        r.h->_play();
    std::vector<int> firsts;
    for (const QByteArray& frame : r.gear->heard)
        firsts.push_back(quint8(frame[0]));
    return firsts;
}

TEST(Handset, PlaysThePeersFramesInOrderOnce) {
    Rig r;
    r.invite();
    // Audio that arrives before the call is accepted is dropped, so nothing plays.
    r.peer.audio(r.own, packet(1));
    r.h->_play();
    EXPECT_TRUE(r.gear->heard.empty());
    r.h->accept();
    // The duplicate 11 is dropped and the late 9 is placed first. The short packet and the packet
    // from another endpoint are rejected, which leaves 4 queued frames.
    for (quint16 seq : {10, 11, 11, 9, 12})
        r.peer.audio(r.own, packet(seq));
    r.peer.audio(r.own, packet(13).left(162));
    MemoryPhoneLink other(r.line, endpointOf('\4'));
    r.line.add(&other);
    other.audio(r.own, packet(14));
    EXPECT_EQ(r.h->jitterDepth(), 4);
    EXPECT_EQ(playedAfter(r, 4), (std::vector<int>{9, 10, 11, 12}));

    Rig w;
    w.invite();
    w.h->accept();
    // Ordering follows sequence wrap: 65534 and 65535 play before 0 and 1, and the repeated 65535
    // is dropped. The first bytes are 254, 255, 0 and 1.
    for (quint16 seq : {65534, 65535, 0, 65535, 1})
        w.peer.audio(w.own, packet(seq));
    EXPECT_EQ(playedAfter(w, 4), (std::vector<int>{254, 255, 0, 1}));
}

TEST(Handset, SendsWholeFramesUnlessMuted) {
    Rig r;
    r.invite();
    // Frames spoken before the call is live are not sent.
    r.gear->speak(QByteArray(160, 'a'));
    r.h->accept();
    // Only frames of exactly 160 bytes go out, so the 159- and 161-byte frames are dropped.
    r.gear->speak(QByteArray(159, 'a'));
    r.gear->speak(QByteArray(161, 'a'));
    r.gear->speak(QByteArray(160, 'a'));
    r.h->toggleMute();
    EXPECT_TRUE(r.h->muted());
    r.gear->speak(QByteArray(160, 'b'));
    r.h->toggleMute();
    r.gear->speak(QByteArray(160, 'c'));
    // The muted frame sends nothing and uses no sequence number, so `c` goes out as 1, right after
    // the first accepted frame, 0.
    ASSERT_EQ(r.audio.size(), 2u);
    EXPECT_EQ(unpackAudio(r.audio[0])->seq, 0);
    EXPECT_EQ(unpackAudio(r.audio[1])->seq, 1);
    EXPECT_EQ(unpackAudio(r.audio[1])->frame, QByteArray(160, 'c'));
}

TEST(Handset, CountsLiveSecondsAndResets) {
    Rig r;
    // A 1 ms tick lets three counted seconds pass quickly. Muting does not stop the count.
    r.h->secondTick = 1ms;
    r.dial();
    r.send(QStringLiteral("accept"), r.h->callId());
    r.h->toggleMute();
    ASSERT_TRUE(waitFor(*r.h, [&] { return r.h->seconds() >= 3; }));
    const long long shown = r.h->seconds();
    r.h->hangup();
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].seconds, shown);
    // Hanging up logs the shown count, then resets the count and the mute state.
    EXPECT_EQ(r.h->seconds(), 0);
    EXPECT_FALSE(r.h->muted());
    EXPECT_EQ(r.h->phase(), CallPhase::idle);
}

TEST(Handset, GearFailureKeepsTheCall) {
    Rig r;
    // When the gear fails to open, the call stays live and only the fault reports it.
    r.gear->upResult = false;
    r.invite();
    r.h->accept();
    EXPECT_EQ(r.h->phase(), CallPhase::live);
    EXPECT_EQ(r.h->fault(), PhoneFault::gear);
}

TEST(Handset, LateGearOpeningUndoesItself) {
    Rig r;
    Gate gate;
    // The gear's opening is held by the gate. The hangup closes the gear while the opening is
    // still pending.
    r.gear->holdUp = &gate;
    r.invite();
    r.h->accept();
    r.h->hangup();
    EXPECT_EQ(r.gear->downs, 1);
    gate.release(true);
    QCoreApplication::processEvents();
    // When the late opening succeeds, the handset closes the gear a second time, and the late
    // result sets no fault.
    EXPECT_EQ(r.gear->downs, 2);
    EXPECT_EQ(r.h->fault(), PhoneFault::none);
}

// A link whose invitations wait for the test, and that keeps the handset's
// signal and gone handlers for the test to call.
class SlowLink final : public PhoneLink {
public:
    Gate gate;
    QStringList drops;
    QStringList lives;
    QString address;
    SignalHandler signal;
    GoneHandler gone;

    // The link reports endpoint 1 with its configured address, which the handset uses in its card
    // and passes to its first hook.
    QCoro::Task<> start(AudioHandler, AddressCallback a, SignalHandler s, GoneHandler g,
                        QByteArray) override {
        dataPath_ = true;
        signal = std::move(s);
        gone = std::move(g);
        if (a)
            a(endpointOf('\1'), address);
        co_return;
    }
    bool dataPath() const override { return dataPath_; }
    QCoro::Task<> invite(QString, QString, QString, QString, QString) override {
        // The invitation stays pending until the test opens the gate. If the gate is released with
        // failure, the invitation throws.
        co_await qCoro(&gate, &Gate::opened);
        if (!gate.ok)
            throw PhoneUnreachable();
    }
    void reply(const QString&, const QString&, const QString&) override {}
    void audio(const QString&, const QByteArray&) override {}
    void live(const QString& peer) override { lives.append(peer); }
    void drop(const QString& peer) override { drops.append(peer); }
    QCoro::Task<> stop() override {
        dataPath_ = false;
        co_return;
    }

private:
    bool dataPath_ = false;
};

TEST(Handset, LateInviteResults) {
    for (bool reached : {true, false}) {
        SCOPED_TRACE(reached);
        auto l = std::make_unique<SlowLink>();
        SlowLink* link = l.get();
        link->address = QStringLiteral("T1dO");
        std::vector<CallRecord> log;
        QStringList known;
        Handset h(std::make_unique<TestGear>(), std::move(l),
                  PhoneHooks{[&](const QString& e, const QString& a) { known << e << a; },
                             {},
                             [&](const CallRecord& r) { log.push_back(r); }});
        QCoro::waitFor(h.openLine(QString(), QByteArray()));
        EXPECT_EQ(known, (QStringList{endpointOf('\1'), QStringLiteral("T1dO")}));
        EXPECT_EQ(h.card(), QStringLiteral("mivo1 ") + endpointOf('\1') + " T1dO");
        const QString far = endpointOf('\2');
        // The dial coroutine is kept unfinished so the hangup happens while its invitation is
        // still pending.
        auto dialing = h.dial({far, QStringLiteral("QUJD"), QString()}, QString());
        EXPECT_EQ(h.phase(), CallPhase::dialing);
        h.hangup();
        EXPECT_EQ(h.phase(), CallPhase::idle);
        link->gate.release(reached);
        QCoro::waitFor(std::move(dialing));
        // A reached peer whose call was already hung up is dropped again, for two drops in all. An
        // unreached one gets only the hangup's drop.
        EXPECT_EQ(link->drops.count(far), reached ? 2 : 1);
        EXPECT_EQ(h.fault(), PhoneFault::none);
        // The late result adds no second log entry and no fault.
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST(Handset, APeerThatIsGoneEndsTheCallWithAFault) {
    struct Row {
        From from;
        CallWay logged;
    };
    for (const Row& row :
         {Row{From::dialing, CallWay::outgoing}, Row{From::ringing, CallWay::missed},
          Row{From::liveOut, CallWay::outgoing}, Row{From::liveIn, CallWay::incoming}}) {
        SCOPED_TRACE(int(row.from));
        Rig r;
        reach(r, row.from);
        MemoryPhoneLink stranger(r.line, endpointOf('\4'));
        r.line.add(&stranger);
        // Losing an unrelated link leaves the call alone. Losing the peer ends it in every phase
        // with `dropped`, logs it by its direction and stops any ring.
        QCoro::waitFor(stranger.stop());
        EXPECT_NE(r.h->phase(), CallPhase::idle);
        QCoro::waitFor(r.peer.stop());
        EXPECT_EQ(r.h->phase(), CallPhase::idle);
        EXPECT_EQ(r.h->fault(), PhoneFault::dropped);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].way, row.logged);
        EXPECT_EQ(r.gear->rings.back(), QString());
    }
}

TEST(Handset, ALiveCallKeepsItsPeerAliveAndLogsOnlyTheTimeItWasHeard) {
    auto l = std::make_unique<SlowLink>();
    SlowLink* link = l.get();
    std::vector<CallRecord> log;
    Handset h(std::make_unique<TestGear>(), std::move(l),
              PhoneHooks{{}, {}, [&](const CallRecord& r) { log.push_back(r); }});
    h.secondTick = 1ms;
    QCoro::waitFor(h.openLine(QString(), QByteArray()));
    const QString far = endpointOf('\2');
    auto dialing = h.dial({far, QStringLiteral("QUJD"), QString()}, QString());
    link->gate.release(true);
    QCoro::waitFor(std::move(dialing));
    link->signal(PhoneSignal{far, QStringLiteral("accept"), h.callId(), QString(), QString()});
    ASSERT_EQ(h.phase(), CallPhase::live);
    // Going live tells the link to keep that peer alive.
    EXPECT_EQ(link->lives, QStringList{far});
    ASSERT_TRUE(waitFor(h, [&] { return h.seconds() >= 5; }));
    const long long shown = h.seconds();
    // The peer went quiet 3 ms earlier, and with 1 ms ticks that is 3 counted seconds. They are
    // taken off the logged time: a shown 5 logs as 2.
    link->gone(far, 3ms);
    EXPECT_EQ(h.fault(), PhoneFault::dropped);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].seconds, shown - 3);
}

TEST(Handset, WithoutAnythingToShowACallItAnswersBusy) {
    Rig r;
    r.h->setAnswering(false);
    // With answering off, an invitation gets `busy` at once, with no ring and no log entry.
    // Turning answering back on lets the next invitation ring.
    r.invite();
    EXPECT_EQ(r.h->phase(), CallPhase::idle);
    EXPECT_EQ(r.lastOp(), QStringLiteral("busy"));
    EXPECT_TRUE(r.log.empty());
    r.h->setAnswering(true);
    r.invite();
    EXPECT_EQ(r.h->phase(), CallPhase::ringing);
}

} // namespace
