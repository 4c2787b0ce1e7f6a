/*
 * Produces ring tones as 20 ms blocks of PCM. ringCycle and ringFrequency define each pattern's
 * schedule in ticks, _tone synthesizes one block of sine, and RingCadence walks the schedule one
 * tick per block handed out.
 */
#include "phone/ring_tone.h"

#include "phone/audio_packet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int ringCycle(const QString& pattern) {
    if (pattern == QLatin1String("in"))
        return 150;
    if (pattern == QLatin1String("out"))
        return 200;
    return 1;
}

int ringFrequency(const QString& pattern, int tick) {
    if (pattern == QLatin1String("in"))
        return (tick < 20 || (tick >= 30 && tick < 50)) ? 425 : 0;
    if (pattern == QLatin1String("out"))
        return tick < 50 ? 440 : 0;
    return 0;
}

QByteArray _tone(double frequency, long long start) {
    QByteArray pcm(2 * kFrameSamples, Qt::Uninitialized);
    for (int i = 0; i < kFrameSamples; ++i) {
        // The phase comes from the absolute sample index at 8000 Hz, so consecutive sounding
        // blocks join without a jump.
        const double phase = 2 * std::numbers::pi * frequency * double(start + i) / 8000.0;
        const auto s =
            quint16(qint16(std::clamp(std::lround(std::sin(phase) * 9000), -32767L, 32767L)));
        // The clamped sample is stored as two's complement, low byte first.
        pcm[2 * i] = char(s & 0xff);
        pcm[2 * i + 1] = char(s >> 8);
    }
    return pcm;
}

void RingCadence::start(const QString& pattern) {
    pattern_ = pattern;
    tick_ = 0;
}

QByteArray RingCadence::next() {
    const int frequency = ringFrequency(pattern_, tick_);
    // The tick wraps at the cycle; with no pattern the cycle is 1, so the tick stays 0 and every
    // block is silent.
    tick_ = (tick_ + 1) % ringCycle(pattern_);
    if (frequency == 0)
        return QByteArray(2 * kFrameSamples, '\0');
    const QByteArray block = _tone(frequency, tonePosition_);
    // The position advances only on sounding blocks and start() leaves it alone, so the sine picks
    // up where the last burst stopped.
    tonePosition_ += kFrameSamples;
    return block;
}

QByteArray RingCadence::ahead(qsizetype queued, qsizetype lead) {
    QByteArray blocks;
    if (pattern_.isEmpty())
        return blocks;
    // Example: with 1000 bytes queued and a lead of 1600, two 320-byte blocks are added, reaching
    // 1640.
    while (queued + blocks.size() < lead)
        blocks += next();
    return blocks;
}
