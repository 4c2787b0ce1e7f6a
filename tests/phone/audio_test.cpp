/*
 * Tests the audio building blocks of a call. These are μ-law coding, audio packet framing, and
 * `MicFramer` cutting and resampling microphone input into 160-sample frames at 8 kHz. They also
 * cover ring cadence timing and tone blocks, `VoiceCleaner` echo cancellation aligned by sample
 * stamps, `RingCadence` queuing, and WAV files. The helpers convert between 16-bit samples and
 * little-endian bytes and join frames back into one sample vector for Goertzel measurements.
 */
#include "goertzel.h"
#include "phone/audio_packet.h"
#include "phone/mic_framer.h"
#include "phone/ring_tone.h"
#include "phone/ulaw.h"
#include "phone/voice_cleaner.h"
#include "phone/wav_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Samples are written little-endian: -2 (0xFFFE) becomes the bytes FE FF.
QByteArray pcm(const std::vector<qint16>& samples) {
    QByteArray b;
    for (qint16 s : samples) {
        b.append(char(quint16(s) & 0xff));
        b.append(char(quint16(s) >> 8));
    }
    return b;
}

// A trailing odd byte is ignored.
std::vector<qint16> samplesOf(const QByteArray& b) {
    std::vector<qint16> out;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        out.push_back(qint16(quint8(b[i]) | (quint8(b[i + 1]) << 8)));
    return out;
}

std::vector<qint16> flatten(const std::vector<PcmFrame>& frames) {
    std::vector<qint16> out;
    for (const PcmFrame& f : frames)
        out.insert(out.end(), f.begin(), f.end());
    return out;
}

TEST(PhoneAudio, MuLawValues) {
    // μ-law has two zeros: 0 encodes to 0xFF, and both 0xFF and 0x7F decode to 0. The largest
    // codes decode to ±32124, not the full 16-bit range.
    EXPECT_EQ(ulawByte(0), 0xFF);
    EXPECT_EQ(pcm16ToUlaw(QByteArray(320, '\0')), QByteArray(160, char(0xFF)));
    EXPECT_EQ(ulawSample(0xFF), 0);
    EXPECT_EQ(ulawSample(0x7F), 0);
    EXPECT_EQ(ulawSample(0x00), -32124);
    EXPECT_EQ(ulawSample(0x80), 32124);
    EXPECT_EQ(ulawByte(32767), 0x80);
    EXPECT_EQ(ulawByte(-32768), 0x00);
    EXPECT_EQ(ulawToPcm16(QByteArray(1, '\0')), pcm({-32124}));
    // Every code but the second zero (0x7F) survives a round trip.
    for (int b = 0; b < 256; ++b) {
        if (b != 0x7F) {
            EXPECT_EQ(ulawByte(ulawSample(quint8(b))), b) << b;
        }
    }
    // Three bytes hold one whole sample, so one μ-law byte comes out and the odd byte is dropped.
    EXPECT_EQ(pcm16ToUlaw(QByteArray(3, '\0')).size(), 1);
}

TEST(PhoneAudio, Packets) {
    const QByteArray frame(160, char(0x55));
    const QByteArray packet = packAudio(0x1234, frame);
    // A packet is one marker byte, 0xA1, then the sequence number big-endian, then the 160-byte
    // frame: 163 bytes.
    ASSERT_EQ(packet.size(), 163);
    EXPECT_EQ(quint8(packet[0]), 0xA1);
    EXPECT_EQ(quint8(packet[1]), 0x12);
    EXPECT_EQ(quint8(packet[2]), 0x34);
    const auto back = unpackAudio(packet);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->seq, 0x1234);
    EXPECT_EQ(back->frame, frame);
    // Any other length or marker is rejected.
    EXPECT_FALSE(unpackAudio(packet.left(162)));
    EXPECT_FALSE(unpackAudio(packet + 'x'));
    QByteArray other = packet;
    other[0] = char(0xA0);
    EXPECT_FALSE(unpackAudio(other));
}

TEST(PhoneAudio, FramingAt8k) {
    MicFramer f;
    // `pending` counts whole buffered samples, so partial input produces no frame.
    EXPECT_TRUE(f.take(QByteArray(1, '\1')).empty());
    EXPECT_EQ(f.pending(), 0);
    EXPECT_TRUE(f.take(QByteArray(3, '\1')).empty());
    EXPECT_EQ(f.pending(), 1);
    f.clear();
    // At the default 8 kHz, 400 samples make two frames of 160 with 80 left over. The frames are
    // the first 320 input samples unchanged.
    const auto frames = f.take(pcm(sine(500, 8000, 400, 8000)));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(f.pending(), 80);
    EXPECT_EQ(flatten(frames), std::vector<qint16>(sine(500, 8000, 320, 8000)));
    f.clear();
    EXPECT_EQ(f.pending(), 0);
}

TEST(PhoneAudio, ResamplingLengthAndPitch) {
    for (int rate : {48000, 44100, 16000}) {
        SCOPED_TRACE(rate);
        MicFramer f;
        f.setRate(rate);
        std::vector<PcmFrame> frames;
        // One second of a 1 kHz tone at each device rate, fed in 441-sample chunks. The output
        // must total within one half-frame below 8000 samples and keep its pitch.
        const std::vector<qint16> in = sine(1000, rate, rate, 10000);
        // In chunks, as a device delivers them.
        for (size_t at = 0; at < in.size(); at += 441) {
            const std::vector<qint16> part(in.begin() + qsizetype(at),
                                           in.begin() + qsizetype(std::min(in.size(), at + 441)));
            for (const PcmFrame& fr : f.take(pcm(part)))
                frames.push_back(fr);
        }
        const qsizetype total = qsizetype(frames.size()) * 160 + f.pending();
        EXPECT_LE(total, 8000);
        EXPECT_GE(total, 8000 - 80);
        const std::vector<qint16> out = flatten(frames);
        const double at1k = tonePower(out, 1000, 8000);
        // A factor of 100 in power is 20 dB above the nearby test frequencies.
        EXPECT_GT(at1k, 100 * tonePower(out, 1500, 8000));
        EXPECT_GT(at1k, 100 * tonePower(out, 2000, 8000));
    }
}

TEST(PhoneAudio, NoFoldingFromAboveTheVoiceBand) {
    // 6 kHz at 48 kHz: dropping every sixth sample would fold it to 2 kHz.
    MicFramer loud;
    loud.setRate(48000);
    const auto kept = flatten(loud.take(pcm(sine(1000, 48000, 48000, 10000))));
    MicFramer high;
    high.setRate(48000);
    const auto folded = flatten(high.take(pcm(sine(6000, 48000, 48000, 10000))));
    // A factor of 1000 in power means the folded 2 kHz energy must be more than 30 dB below a
    // passed 1 kHz tone.
    EXPECT_LT(tonePower(folded, 2000, 8000), tonePower(kept, 1000, 8000) / 1000);
}

TEST(PhoneAudio, RingCadences) {
    struct Row {
        const char* pattern;
        int tick;
        int frequency;
    };
    // A tick is 160 samples at 8 kHz, or 20 ms. `in` is 425 Hz for 0.4 s, silent 0.2 s, 425 Hz for
    // 0.4 s, then silent to 3 s. `out` is 440 Hz for 1 s in a 4 s cycle. An empty pattern is
    // always silent.
    const Row rows[] = {
        {"in", 0, 425},  {"in", 19, 425}, {"in", 20, 0},  {"in", 29, 0},   {"in", 30, 425},
        {"in", 49, 425}, {"in", 50, 0},   {"in", 149, 0}, {"out", 0, 440}, {"out", 49, 440},
        {"out", 50, 0},  {"out", 199, 0}, {"", 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ringFrequency(QLatin1String(r.pattern), r.tick), r.frequency)
            << r.pattern << " " << r.tick;
    EXPECT_EQ(ringCycle(QStringLiteral("in")), 150);
    EXPECT_EQ(ringCycle(QStringLiteral("out")), 200);
}

TEST(PhoneAudio, ToneBlocks) {
    // `_tone(frequency, offset)` gives one 160-sample block at amplitude 9000, starting at sample
    // `offset` of a sine with phase 0 at sample 0.
    const QByteArray a = _tone(425, 0);
    ASSERT_EQ(a.size(), 320);
    const auto s = samplesOf(a);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], qint16(std::lround(std::sin(2 * std::numbers::pi * 425 / 8000) * 9000)));
    // The next block continues the sine where this one stopped.
    const auto both = sine(425, 8000, 320, 9000);
    EXPECT_EQ(samplesOf(a + _tone(425, 160)), both);
    EXPECT_GT(tonePower(samplesOf(_tone(440, 0)), 440, 8000),
              100 * tonePower(samplesOf(_tone(440, 0)), 1000, 8000));
}

TEST(PhoneAudio, EchoIsCancelledWhateverTheDevicesBuffer) {
    // The microphone hears the speaker 10 ms after it sounds, at half
    // strength. The speaker is handed each block `outputLead` samples before it
    // sounds, and the microphone's frames are read `inputLag` samples after
    // they were captured; the stamps line the two up. After two seconds to
    // adapt, the cleaned signal keeps little of the echo.
    struct Row {
        int outputLead;
        int inputLag;
    };
    // Rows: no buffering; a 300 ms speaker lead (2400 samples); and that lead plus a 100 ms
    // microphone lag.
    for (const Row row : {Row{0, 0}, Row{2400, 0}, Row{2400, 800}}) {
        SCOPED_TRACE(row.outputLead);
        VoiceCleaner cleaner;
        std::vector<qint16> far(8000 * 4);
        quint32 seed = 1;
        for (qint16& x : far) {
            // A fixed linear congruential generator gives the same noise on every run. `seed >>
            // 20` keeps 12 bits, 0 to 4095, centred and scaled to about ±8192.
            seed = seed * 1664525u + 1013904223u;
            x = qint16(int(seed >> 20) - 2048) * 4;
        }
        double before = 0;
        double after = 0;
        // Stamps are sample counts from an arbitrary base, and the same scale is used for speaker
        // and microphone.
        const int64_t start = 1000000;
        for (size_t at = 0; at + 160 <= far.size(); at += 160) {
            // Handed to the device ahead of time: what sounds outputLead later.
            const size_t ahead = at + size_t(row.outputLead);
            if (ahead + 160 <= far.size()) {
                const std::vector<qint16> played(far.begin() + qsizetype(ahead),
                                                 far.begin() + qsizetype(ahead + 160));
                cleaner.reference(pcm(played), start + int64_t(ahead));
            }
            // Capture starts only once `captured` is at least `outputLead`, which also keeps it
            // from going negative.
            if (at < size_t(row.outputLead) + size_t(row.inputLag))
                continue;
            // Read now, captured inputLag ago.
            const size_t captured = at - size_t(row.inputLag);
            PcmFrame near{};
            for (size_t i = 0; i < 160; ++i)
                near[i] = captured + i >= 80 ? qint16(far[captured + i - 80] / 2) : 0;
            PcmFrame cleaned = near;
            cleaner.clean(cleaned, start + int64_t(captured));
            // Energy is summed only after two seconds of captured audio, and the cleaned energy
            // must be less than a tenth of it (10 dB down).
            if (captured >= 8000 * 2) {
                for (size_t i = 0; i < 160; ++i) {
                    before += double(near[i]) * near[i];
                    after += double(cleaned[i]) * cleaned[i];
                }
            }
        }
        ASSERT_GT(before, 0);
        EXPECT_LT(after, before / 10);
    }
}

TEST(PhoneAudio, RingTonesAreQueuedAheadWithTheirSilences) {
    RingCadence cadence;
    // Before `start` there is no pattern, so nothing is queued.
    EXPECT_TRUE(cadence.ahead(0, 1600).isEmpty());
    cadence.start(QStringLiteral("in"));
    // Five blocks fill an empty speaker to 100 ms; one tops up a speaker that
    // played one block since.
    const QByteArray first = cadence.ahead(0, 1600);
    EXPECT_EQ(first.size(), 5 * 320);
    EXPECT_EQ(first.left(320), _tone(425, 0));
    EXPECT_EQ(cadence.ahead(1600 - 320, 1600).size(), 320);
    // A speaker already at the target gets nothing, and the cadence does not advance.
    EXPECT_TRUE(cadence.ahead(1600, 1600).isEmpty());
    // Ticks 6 to 19 sound; 20 to 29 are silence, queued as silence.
    const QByteArray rest = cadence.ahead(0, 24 * 320);
    EXPECT_EQ(rest.mid(13 * 320, 320), _tone(425, 19 * 160));
    EXPECT_EQ(rest.mid(14 * 320, 10 * 320), QByteArray(10 * 320, '\0'));
    // Starting an empty pattern stops the ring.
    cadence.start(QString());
    EXPECT_TRUE(cadence.ahead(0, 1600).isEmpty());
}

TEST(PhoneAudio, WavRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    const WavAudio audio{16000, sine(300, 16000, 1000, 5000)};
    ASSERT_TRUE(writeWav(path, audio));
    const auto back = readWav(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rate, 16000);
    EXPECT_EQ(back->samples, audio.samples);
    // A missing file gives an empty result instead of an error.
    EXPECT_FALSE(readWav(dir.filePath(QStringLiteral("missing.wav"))));
}

} // namespace
