#pragma once

#include "phone/audio_packet.h"
#include "phone/speex_states.h"

#include <QByteArray>
#include <array>
#include <optional>
#include <vector>

using PcmFrame = std::array<qint16, kFrameSamples>;

// Cuts captured 16-bit little-endian PCM into 20 ms frames at 8000 Hz. Audio
// captured at another rate goes through a band-limiting resampler first, so
// that nothing above 4 kHz folds back into the voice band.
class MicFramer {
public:
    // The rate the device captures at.
    void setRate(int rate);
    // Reads whole samples (a trailing odd byte is ignored) and gives every
    // frame that is complete now.
    std::vector<PcmFrame> take(const QByteArray& chunk);
    // Forgets samples not yet framed.
    void clear();
    qsizetype pending() const { return qsizetype(pending_.size()); }

private:
    int rate_ = 8000;
    std::optional<SpeexResampler> resampler_;
    std::vector<qint16> pending_;
};
