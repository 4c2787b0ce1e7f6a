/*
 * Runs a whole call between two `Handset`s on an in-memory `PartyLine`. A's `FileGear` plays a 16
 * kHz WAV tone and B's `FileGear` records what it hears. The test dials, accepts, waits until B
 * has played about 7000 samples, then hangs up. It checks that B logged an incoming call and that
 * the recording is a strong 8 kHz copy of the 1 kHz tone.
 */
#include "goertzel.h"
#include "phone_rig.h"

#include "phone/file_gear.h"
#include "phone/wav_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Two handsets on one party line, each with a file gear.
TEST(PhoneCall, ToneCrossesTheCall) {
    QTemporaryDir dir;
    const QString toneWav = dir.filePath(QStringLiteral("tone.wav"));
    const QString heardWav = dir.filePath(QStringLiteral("heard.wav"));
    // One second of 1 kHz at 16 kHz: the file gear converts it to 8 kHz.
    ASSERT_TRUE(writeWav(toneWav, WavAudio{16000, sine(1000, 16000, 16000, 12000)}));

    PartyLine line;
    const QString ea = endpointOf('\1');
    const QString eb = endpointOf('\2');
    auto linkA = std::make_unique<MemoryPhoneLink>(line, ea);
    auto linkB = std::make_unique<MemoryPhoneLink>(line, eb);
    line.add(linkA.get());
    line.add(linkB.get());
    auto gearA = std::make_unique<FileGear>(toneWav, QString());
    auto gearB = std::make_unique<FileGear>(QString(), heardWav);
    // A's frames and B's playback are paced at 5 ms, so the second of audio reaches B without
    // waiting for the real frame rate.
    gearA->frameInterval = 5ms;
    FileGear* speaker = gearB.get();
    std::vector<CallRecord> logB;
    Handset a(std::move(gearA), std::move(linkA), PhoneHooks{});
    Handset b(std::move(gearB), std::move(linkB),
              PhoneHooks{{}, {}, [&](const CallRecord& r) { logB.push_back(r); }});
    b.setAnswering(true);
    b.playTick = 5ms;
    // Both lines must be open before dialing, or the dial has no link to go out on.
    QCoro::waitFor(a.openLine(ea, QByteArray()));
    QCoro::waitFor(b.openLine(eb, QByteArray()));

    QCoro::waitFor(a.dial({eb, QStringLiteral("QkJC"), QStringLiteral("B")}, QStringLiteral("A")));
    ASSERT_EQ(b.phase(), CallPhase::ringing);
    b.accept();
    ASSERT_EQ(a.phase(), CallPhase::live);
    ASSERT_EQ(b.phase(), CallPhase::live);

    QSignalSpy frames(speaker, &FileGear::heard);
    // Up to 500 waits of 100 ms each, stopping as soon as 7000 samples have been heard.
    for (int i = 0; i < 500 && speaker->heardPcm().size() < 7000; ++i)
        frames.wait(100);
    a.hangup();
    // A's hangup reaches B over the party line, so B returns to idle without any action of its
    // own.
    EXPECT_EQ(b.phase(), CallPhase::idle);
    ASSERT_EQ(logB.size(), 1u);
    EXPECT_EQ(logB[0].way, CallWay::incoming);

    const auto heard = readWav(heardWav);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->rate, 8000);
    ASSERT_GE(heard->samples.size(), 7000u);
    const double at1k = tonePower(heard->samples, 1000, 8000);
    EXPECT_GT(at1k, 100 * tonePower(heard->samples, 1500, 8000));
    EXPECT_GT(at1k, 100 * tonePower(heard->samples, 3000, 8000));
    // Near full strength: about 12000 × n / 2 in amplitude terms.
    const double n = double(heard->samples.size());
    // For a pure tone of amplitude A over n samples, the square root of the Goertzel power is
    // close to A·n/2. The check requires at least 80% of that, so the tone was not badly
    // attenuated.
    EXPECT_GT(std::sqrt(at1k), 0.8 * 12000 * n / 2);
}

} // namespace
