/*
 * Runs voice calls end to end. A 1 kHz tone is written to a WAV file, played by one handset's file
 * gear, carried over a peer link, recorded on the other side and checked by its power against
 * neighbouring frequencies. VoiceSide bundles a hub, a FileGear and a Handset that logs call
 * records. Each test opens a line before dialling, moves the call through ringing, live and idle
 * with accept and hangup, and closes lines at the end. Other tests run the command-line tool as a
 * child process with listen or call, then read its JSON lines and exit code.
 */
#include "goertzel.h"
#include "phone_rig.h"

#include "model/json_read.h"
#include "model/json_text.h"
#include "net/cli_process.h"
#include "net/lossy_relay.h"
#include "net/net_fixture.h"
#include "phone/file_gear.h"
#include "phone/phone_peer_link.h"
#include "phone/wav_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Strong 1 kHz in what was heard: well above its neighbours and near the
// played amplitude (a pure tone of amplitude A gives about A × n / 2).
void expectTone(const std::vector<qint16>& samples, double amplitude) {
    // Needs at least 4000 samples, which is the count passed to tonePower with 8000 as its third
    // argument.
    ASSERT_GE(samples.size(), 4000u);
    const double at1k = tonePower(samples, 1000, 8000);
    // Requires the 1 kHz power to be more than a hundred times the power at 1.5 kHz and at 3 kHz,
    // so noise or a distorted tone fails.
    EXPECT_GT(at1k, 100 * tonePower(samples, 1500, 8000));
    EXPECT_GT(at1k, 100 * tonePower(samples, 3000, 8000));
    // Allows half the ideal figure: with amplitude 12000 and 8000 samples, the square root must
    // exceed 0.5 × 12000 × 8000 / 2 = 24,000,000.
    EXPECT_GT(std::sqrt(at1k), 0.5 * amplitude * double(samples.size()) / 2);
}

QString writeTone(const QTemporaryDir& dir, double seconds) {
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    // Writes at 16000 Hz, so 2 seconds gives 32000 samples; the amplitude 12000 is what expectTone
    // later checks against.
    const int n = int(16000 * seconds);
    EXPECT_TRUE(writeWav(path, WavAudio{16000, sine(1000, 16000, n, 12000)}));
    return path;
}

// One side of a call: a handset with the file gear over a link on its own hub.
struct VoiceSide {
    PeerHub hub;
    // Non-owning pointer into the FileGear that the handset owns after construction, kept so tests
    // can tune the gear or read what it heard.
    FileGear* gear = nullptr;
    std::vector<CallRecord> log;
    std::unique_ptr<Handset> handset;

    VoiceSide(const QString& play, const QString& record) {
        auto g = std::make_unique<FileGear>(play, record);
        gear = g.get();
        handset = std::make_unique<Handset>(
            std::move(g), std::make_unique<PhonePeerLink>(hub),
            PhoneHooks{{}, {}, [this](const CallRecord& r) { log.push_back(r); }});
        handset->setAnswering(true);
    }
    // The address a peer in this process dials: loopback only.
    QString addr() const { return loopbackAddr(*hub.endpoint).text(); }
};

TEST(VoiceCall, ToneCrossesALoopbackCallAndTheHangupEndsBothSides) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, 2);
    VoiceSide a(tone, QString());
    VoiceSide b(QString(), dir.filePath(QStringLiteral("heard.wav")));
    // Both pacing intervals are cut to 5 ms to keep the test short.
    a.gear->frameInterval = 5ms;
    b.handset->playTick = 5ms;
    QCoro::waitFor(a.handset->openLine(QString(), QByteArray(32, 'a')));
    QCoro::waitFor(b.handset->openLine(QString(), QByteArray(32, 'b')));
    ASSERT_EQ(a.handset->wire(), Wire::up);
    // Once its line is open, each handset has a 52-character endpoint, which a caller dials
    // together with a loopback address.
    ASSERT_EQ(b.handset->ownEndpoint().size(), 52);

    QCoro::waitFor(a.handset->dial({b.handset->ownEndpoint(), b.addr(), QStringLiteral("B")},
                                   QStringLiteral("A")));
    ASSERT_TRUE(waitFor(*b.handset, [&] { return b.handset->phase() == CallPhase::ringing; }));
    EXPECT_EQ(b.handset->peer(), a.handset->ownEndpoint());
    b.handset->accept();
    ASSERT_TRUE(waitFor(*a.handset, [&] { return a.handset->phase() == CallPhase::live; }));

    // Hangs up only after the recorder holds 8000 samples, so the file read back has enough for
    // expectTone.
    ASSERT_TRUE(waitUntil([&] { return b.gear->heardPcm().size() >= 8000; }));
    a.handset->hangup();
    // A single hangup from A is enough: B returns to idle by itself, and each side logs exactly
    // one call, outgoing for A and incoming for B.
    ASSERT_TRUE(waitFor(*b.handset, [&] { return b.handset->phase() == CallPhase::idle; }));
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_EQ(b.log[0].way, CallWay::incoming);
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(a.log[0].way, CallWay::outgoing);

    const auto heard = readWav(dir.filePath(QStringLiteral("heard.wav")));
    ASSERT_TRUE(heard);
    expectTone(heard->samples, 12000);

    // Closing the line clears the hub's endpoint and phone line handler, so a closed handset
    // leaves nothing registered.
    QCoro::waitFor(a.handset->closeLine());
    QCoro::waitFor(b.handset->closeLine());
    EXPECT_EQ(a.handset->wire(), Wire::absent);
    EXPECT_FALSE(a.hub.endpoint);
    EXPECT_FALSE(a.hub.phoneLineHandler);
}

TEST(VoiceCall, AnAddressOfAnotherKeyIsUnreachable) {
    VoiceSide a{QString(), QString()};
    VoiceSide b{QString(), QString()};
    VoiceSide c{QString(), QString()};
    for (VoiceSide* side : {&a, &b, &c})
        QCoro::waitFor(side->handset->openLine(QString(), QByteArray()));
    // B's endpoint is paired with C's address, so the key does not match what answers there; the
    // dial ends idle with unreachable, and A's hub keeps no connection to B.
    QCoro::waitFor(a.handset->dial({b.handset->ownEndpoint(), c.addr(), QString()}, QString()));
    EXPECT_EQ(a.handset->phase(), CallPhase::idle);
    EXPECT_EQ(a.handset->fault(), PhoneFault::unreachable);
    EXPECT_FALSE(a.hub.phoneConnections.count(b.handset->ownEndpoint()));
}

TEST(VoiceCli, CallAndAnsweringListenerCarryTheTone) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, 3);
    const QString quiet = dir.filePath(QStringLiteral("quiet.wav"));
    ASSERT_TRUE(writeWav(quiet, WavAudio{8000, std::vector<qint16>(800, 0)}));
    const QString heard = dir.filePath(QStringLiteral("heard.wav"));
    CliProcess listener({QStringLiteral("peer"), QStringLiteral("listen"),
                         QStringLiteral("--answer"), QStringLiteral("--play"), quiet,
                         QStringLiteral("--record"), heard});
    const Json own = listener.nextLine();
    auto addr = NodeAddr::fromText(jread::text(own, "addr"));
    ASSERT_TRUE(addr && !addr->direct.empty()) << dumpJson(own);
    // Dial it on loopback only.
    addr->direct = {{QHostAddress(QHostAddress::LocalHost), addr->direct[0].port}};

    CliProcess caller({QStringLiteral("call"), addr->text(), QStringLiteral("--play"), tone,
                       QStringLiteral("--record"), dir.filePath(QStringLiteral("back.wav")),
                       QStringLiteral("--seconds"), QStringLiteral("2")});
    // The caller prints one JSON line for the placed call and exits after its two seconds; that
    // line's endpoint must match the listener's.
    const Json placed = caller.nextLine();
    ASSERT_TRUE(caller.finished());
    EXPECT_EQ(caller.process.exitCode(), 0) << caller.process.readAllStandardError().constData();
    EXPECT_EQ(jread::text(placed, "way"), QStringLiteral("outgoing"));
    EXPECT_EQ(jread::text(placed, "endpoint"), jread::text(own, "endpoint"));

    // Skips listener output until a line that carries way, which is its record of the answered
    // call.
    const Json answered = listener.nextLineWith("way");
    EXPECT_EQ(jread::text(answered, "way"), QStringLiteral("incoming"));
    const auto recorded = readWav(heard);
    ASSERT_TRUE(recorded);
    expectTone(recorded->samples, 12000);
}

TEST(VoiceCli, AFailedCallSaysWhyAndExitsNonZero) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, 0.1);
    // A key without any address to reach it by.
    NodeAddr nobody;
    // The key has no direct addresses, so the caller has nowhere to send and must report No route
    // with exit code 1.
    nobody.publicKey = QByteArray(32, '\7');
    CliProcess caller({QStringLiteral("call"), nobody.text(), QStringLiteral("--play"), tone,
                       QStringLiteral("--record"), dir.filePath(QStringLiteral("out.wav"))});
    ASSERT_TRUE(caller.finished());
    EXPECT_EQ(caller.process.exitCode(), 1);
    EXPECT_TRUE(caller.process.readAllStandardError().startsWith("call failed: No route."));
}

// Waits until the side's call is in `phase`.
bool reaches(VoiceSide& side, CallPhase phase) {
    return waitFor(*side.handset, [&] { return side.handset->phase() == phase; });
}

TEST(VoiceCall, APeerThatVanishesEndsTheCallWithAFault) {
    QTemporaryDir dir;
    const QString quiet = dir.filePath(QStringLiteral("quiet.wav"));
    ASSERT_TRUE(writeWav(quiet, WavAudio{8000, std::vector<qint16>(800, 0)}));
    CliProcess listener({QStringLiteral("peer"), QStringLiteral("listen"),
                         QStringLiteral("--answer"), QStringLiteral("--play"), quiet,
                         QStringLiteral("--record"), dir.filePath(QStringLiteral("heard.wav"))});
    const Json own = listener.nextLine();
    auto addr = NodeAddr::fromText(jread::text(own, "addr"));
    ASSERT_TRUE(addr && !addr->direct.empty()) << dumpJson(own);
    addr->direct = {{QHostAddress(QHostAddress::LocalHost), addr->direct[0].port}};

    VoiceSide a{QString(), QString()};
    // A 50 ms keep-alive and a 400 ms quiet limit make a peer that stops answering show up quickly
    // as a dropped call.
    a.hub.phoneKeepAlive = 50ms;
    a.hub.phoneQuietLimit = 400ms;
    QCoro::waitFor(a.handset->openLine(QString(), QByteArray()));
    QCoro::waitFor(
        a.handset->dial({jread::text(own, "endpoint"), addr->text(), QString()}, QString()));
    ASSERT_TRUE(reaches(a, CallPhase::live));
    // Gone at once: no close frame, no hangup.
    listener.process.kill();
    ASSERT_TRUE(reaches(a, CallPhase::idle));
    EXPECT_EQ(a.handset->fault(), PhoneFault::dropped);
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(a.log[0].way, CallWay::outgoing);
    EXPECT_FALSE(a.hub.phoneConnections.count(a.handset->peer()));
}

TEST(VoiceCall, AfterABusyCallerIsTurnedAwayTheyCanBeCalledBack) {
    VoiceSide a{QString(), QString()};
    VoiceSide b{QString(), QString()};
    VoiceSide c{QString(), QString()};
    for (VoiceSide* side : {&a, &b, &c})
        QCoro::waitFor(side->handset->openLine(QString(), QByteArray()));
    auto numberOf = [](VoiceSide& side) {
        return PhoneAddress{side.handset->ownEndpoint(), side.addr(), QString()};
    };
    // C's live call with B makes B busy when A dials below.
    QCoro::waitFor(c.handset->dial(numberOf(b), QString()));
    ASSERT_TRUE(reaches(b, CallPhase::ringing));
    b.handset->accept();
    ASSERT_TRUE(reaches(c, CallPhase::live));

    QCoro::waitFor(a.handset->dial(numberOf(b), QString()));
    ASSERT_TRUE(reaches(a, CallPhase::idle));
    EXPECT_EQ(a.handset->fault(), PhoneFault::busy);
    // B has let go of the stream A's call came on once A dropped it.
    ASSERT_TRUE(waitUntil([&] { return !b.hub.phoneWriters.count(a.handset->ownEndpoint()); }));
    EXPECT_EQ(b.handset->phase(), CallPhase::live);

    b.handset->hangup();
    ASSERT_TRUE(reaches(c, CallPhase::idle));
    // B then dials A back, which the busy turn-away must not have blocked; A's hangup ends that
    // call with no fault on B.
    QCoro::waitFor(b.handset->dial(numberOf(a), QString()));
    ASSERT_TRUE(reaches(a, CallPhase::ringing));
    a.handset->accept();
    ASSERT_TRUE(reaches(b, CallPhase::live));
    a.handset->hangup();
    ASSERT_TRUE(reaches(b, CallPhase::idle));
    EXPECT_EQ(b.handset->fault(), PhoneFault::none);
}

TEST(VoiceCli, ACallWhosePeerFallsSilentFailsWithTheReason) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, 0.5);
    VoiceSide b{QString(), QString()};
    QCoro::waitFor(b.handset->openLine(QString(), QByteArray()));
    // The caller reaches B only through the relay, whose port replaces B's in the loopback
    // address; after cut, B falls silent and the caller fails with The call dropped well before
    // its 60 seconds.
    LossyRelay relay(b.hub.endpoint->port(), 0, 1);
    NodeAddr viaRelay = loopbackAddr(*b.hub.endpoint);
    viaRelay.direct.front().port = relay.port();
    CliProcess caller({QStringLiteral("call"), viaRelay.text(), QStringLiteral("--play"), tone,
                       QStringLiteral("--record"), dir.filePath(QStringLiteral("out.wav")),
                       QStringLiteral("--seconds"), QStringLiteral("60")});
    ASSERT_TRUE(reaches(b, CallPhase::ringing));
    b.handset->accept();
    ASSERT_TRUE(waitUntil([&] { return b.gear->heardPcm().size() >= 800; }));
    relay.cut();
    ASSERT_TRUE(caller.finished());
    EXPECT_EQ(caller.process.exitCode(), 1);
    EXPECT_EQ(caller.process.readAllStandardError().trimmed(),
              QByteArray("call failed: The call dropped"));
    // Even a failed call prints its outgoing record on stdout.
    const Json logged = caller.nextLine();
    EXPECT_EQ(jread::text(logged, "way"), QStringLiteral("outgoing"));
}

} // namespace
