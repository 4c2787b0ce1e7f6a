#pragma once

#include "phone/mic_framer.h"
#include "phone/speex_states.h"

#include <QByteArray>
#include <deque>

// What the desktop's capture lacks: echo cancelling against what the speaker
// played, then noise suppression and automatic gain, one 8 kHz frame at a time.
class VoiceCleaner {
public:
    VoiceCleaner();
    // PCM (16-bit little-endian, 8 kHz) handed to the speaker: the far end.
    void reference(const QByteArray& pcm);
    void clean(PcmFrame& frame);

private:
    SpeexEcho echo_;
    SpeexPreprocess preprocess_;
    // Far-end samples not yet matched with a microphone frame; bounded so a
    // stalled microphone cannot make it grow.
    std::deque<qint16> far_;
};
