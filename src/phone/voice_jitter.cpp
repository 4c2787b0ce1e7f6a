#include "phone/voice_jitter.h"

#include "phone/ulaw.h"

#include <cmath>

namespace {

// Repeats are recognised among this many of the newest sequence numbers.
constexpr size_t kSeenKept = 256;

PcmFrame decode(const QByteArray& frame) {
    PcmFrame pcm{};
    for (int i = 0; i < kFrameSamples; ++i)
        pcm[size_t(i)] = ulawSample(quint8(frame[i]));
    return pcm;
}

} // namespace

VoiceJitter::VoiceJitter()
    : buffer_(kFrameSamples) {}

int64_t VoiceJitter::_unwrap(quint16 seq) {
    if (!newest_)
        return *(newest_ = seq);
    const int64_t ext = *newest_ + int16_t(quint16(seq - quint16(*newest_ & 0xffff)));
    newest_ = std::max(*newest_, ext);
    return ext;
}

void VoiceJitter::put(quint16 seq, const QByteArray& frame) {
    if (frame.size() != kFrameSamples)
        return;
    const int64_t ext = _unwrap(seq);
    if (seen_.count(ext))
        return;
    const auto timestamp = uint32_t(ext * kFrameSamples);
    // After a stall the buffer starts afresh with the first frame it is given;
    // a frame whose turn passed during the stall would bring the stall's delay
    // back with it.
    if (missing_ > kStall && int32_t(timestamp + kFrameSamples - playAt_) <= 0)
        return;
    seen_.insert(ext);
    if (seen_.size() > kSeenKept)
        seen_.erase(seen_.begin());
    JitterBufferPacket packet{};
    packet.data = const_cast<char*>(frame.constData());
    packet.len = kFrameSamples;
    packet.timestamp = timestamp;
    packet.span = kFrameSamples;
    packet.sequence = seq;
    jitter_buffer_put(buffer_.get(), &packet);
    started_ = true;
}

std::optional<VoiceJitter::Played> VoiceJitter::take() {
    if (!started_)
        return std::nullopt;
    char data[kFrameSamples];
    JitterBufferPacket packet{};
    packet.data = data;
    packet.len = kFrameSamples;
    spx_int32_t offset = 0;
    const int got = jitter_buffer_get(buffer_.get(), &packet, kFrameSamples, &offset);
    Played played;
    if (got == JITTER_BUFFER_OK && packet.len == kFrameSamples) {
        played.frame = QByteArray(data, kFrameSamples);
        played.seq = quint16(packet.sequence);
        PcmFrame pcm = decode(played.frame);
        if (missing_ > 0) {
            // Blend from where the filled-in sound was going, so the real
            // frame does not start with a step.
            const PcmFrame fill = _conceal(missing_);
            for (int i = 0; i < kBlend; ++i) {
                const double w = double(i) / kBlend;
                pcm[size_t(i)] =
                    qint16(std::lround(w * pcm[size_t(i)] + (1 - w) * fill[size_t(i)]));
            }
            played.frame = ulawOf(pcm.data(), kFrameSamples);
        }
        last_ = pcm;
        missing_ = 0;
    } else {
        played.frame = ulawOf(_conceal(missing_).data(), kFrameSamples);
        ++missing_;
    }
    jitter_buffer_tick(buffer_.get());
    playAt_ = uint32_t(jitter_buffer_get_pointer_timestamp(buffer_.get()));
    return played;
}

PcmFrame VoiceJitter::_conceal(int ticks) const {
    PcmFrame out{};
    if (ticks >= kFadeTicks)
        return out;
    // The last frame backwards, then forwards, and so on: each copy starts
    // where the one before ended, so the joins are smooth; the gain falls
    // steadily to silence over kFadeTicks.
    const bool backwards = ticks % 2 == 0;
    for (int i = 0; i < kFrameSamples; ++i) {
        const qint16 s = last_[size_t(backwards ? kFrameSamples - 1 - i : i)];
        const double gain = 1 - (ticks + double(i + 1) / kFrameSamples) / kFadeTicks;
        out[size_t(i)] = qint16(std::lround(s * gain));
    }
    return out;
}

int VoiceJitter::depth() const {
    spx_int32_t count = 0;
    jitter_buffer_ctl(buffer_.get(), JITTER_BUFFER_GET_AVAILABLE_COUNT, &count);
    return int(count);
}
