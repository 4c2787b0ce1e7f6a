#pragma once

#include <QByteArray>
#include <QString>

// Ring tones in 20 ms ticks: "in" (incoming) 425 Hz, 0.4 s on, 0.2 s off,
// 0.4 s on, 2 s off; "out" (ringback) 440 Hz, 1 s on, 3 s off.

// The tick after which the pattern starts over (150 or 200; 1 for "").
int ringCycle(const QString& pattern);
// The tone's frequency on this tick of the cycle, 0 when silent.
int ringFrequency(const QString& pattern, int tick);
// 160 samples of a sine at amplitude 9000, continuing from sample `start`, as
// 16-bit little-endian PCM.
QByteArray _tone(double frequency, long long start);

// A tone pattern as a stream of 20 ms blocks, its silent ticks included, so
// the speaker can be kept a little ahead of the clock: a late timer then eats
// into what is queued instead of leaving a gap that crackles.
class RingCadence {
public:
    // Starts `pattern` ("in", "out", or "" for none) from its first tick.
    void start(const QString& pattern);
    const QString& pattern() const { return pattern_; }
    // The next block: the tone, or silence between its bursts.
    QByteArray next();
    // The blocks that bring `queued` bytes up to at least `lead` bytes; none
    // without a pattern.
    QByteArray ahead(qsizetype queued, qsizetype lead);

private:
    QString pattern_;
    int tick_ = 0;
    long long tonePosition_ = 0;
};
