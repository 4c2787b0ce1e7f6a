#pragma once

#include "phone/mic_framer.h"
#include "phone/speex_states.h"

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <deque>

// What the desktop's capture lacks: echo cancelling against what the speaker
// played, then noise suppression and automatic gain, one 8 kHz frame at a time.
// Both sides carry when they sound on one clock counted in 8 kHz samples, so
// the canceller matches each microphone frame with what played while it was
// captured, however much the output and input devices buffer.
class VoiceCleaner {
public:
    VoiceCleaner();
    // PCM (16-bit little-endian, 8 kHz) handed to the speaker, whose first
    // sample sounds at sample `playAt`: the far end.
    void reference(const QByteArray& pcm, int64_t playAt);
    // Cleans a microphone frame whose first sample was captured at sample `capturedAt`.
    void clean(PcmFrame& frame, int64_t capturedAt);

    // The sample clock at a point of the steady clock.
    static int64_t sampleAt(std::chrono::steady_clock::time_point t);

private:
    SpeexEcho echo_;
    SpeexPreprocess preprocess_;
    // Far-end samples not yet matched with a microphone frame, the first of
    // them sounding at farStart_; bounded so a stalled microphone cannot make
    // it grow.
    std::deque<qint16> far_;
    int64_t farStart_ = 0;
};
