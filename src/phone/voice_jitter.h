#pragma once

#include "phone/mic_framer.h"
#include "phone/speex_states.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <set>

// Received voice frames in playing order, one per 20 ms tick. It reorders,
// drops repeats, holds as many frames as the measured jitter asks for (growing
// when frames come late, shrinking when they come early), and fills a missing
// frame by fading out the last one heard, so a loss sounds like a dip rather
// than a click. After a stall the frames whose turn has passed are dropped,
// so the delay does not grow by the stall.
class VoiceJitter {
public:
    // One tick's frame: 160 µ-law bytes, and the sequence number it came with
    // (none for a filled-in frame).
    struct Played {
        QByteArray frame;
        std::optional<quint16> seq;
    };

    VoiceJitter();

    // A received frame with the sender's 16-bit sequence number.
    void put(quint16 seq, const QByteArray& frame);
    // The frame for the next tick; none until a first frame has arrived.
    std::optional<Played> take();
    // Frames waiting to be played.
    int depth() const;

    // Missing ticks in a row after which the buffer starts afresh.
    static constexpr int kStall = 20;
    // Ticks over which a filled-in frame fades to silence.
    static constexpr int kFadeTicks = 3;
    // Samples over which a frame that follows a filled-in one is blended in.
    static constexpr int kBlend = 40;

private:
    // The frame that fills in for the `ticks`-th missing tick in a row.
    PcmFrame _conceal(int ticks) const;
    // The sequence number counted on from the newest one, across wraps.
    int64_t _unwrap(quint16 seq);

    SpeexJitterBuffer buffer_;
    bool started_ = false;
    // The newest sequence number, counted on past 65535.
    std::optional<int64_t> newest_;
    // Sequence numbers already taken in, for the last stretch of frames.
    std::set<int64_t> seen_;
    // The timestamp the next tick plays, and the missing ticks in a row.
    uint32_t playAt_ = 0;
    int missing_ = 0;
    PcmFrame last_{};
};
