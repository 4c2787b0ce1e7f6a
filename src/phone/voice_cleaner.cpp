#include "phone/voice_cleaner.h"

namespace {
// 200 ms of echo tail; half a second of far end waiting for the microphone.
constexpr int kEchoTail = 1600;
constexpr size_t kFarLimit = 4000;
} // namespace

VoiceCleaner::VoiceCleaner()
    : echo_(kFrameSamples, kEchoTail, 8000)
    , preprocess_(kFrameSamples, 8000, echo_) {}

int64_t VoiceCleaner::sampleAt(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() * 8 /
           1000;
}

void VoiceCleaner::reference(const QByteArray& pcm, int64_t playAt) {
    const int64_t end = farStart_ + int64_t(far_.size());
    if (far_.empty() || playAt - end > int64_t(kFarLimit)) {
        far_.clear();
        farStart_ = playAt;
    } else if (playAt > end) {
        // The speaker ran dry meanwhile: it played silence.
        far_.insert(far_.end(), size_t(playAt - end), 0);
    }
    // A start a little before the end is the same stream measured with jitter:
    // it follows on.
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        far_.push_back(qint16(bytes[i] | (bytes[i + 1] << 8)));
    while (far_.size() > kFarLimit) {
        far_.pop_front();
        ++farStart_;
    }
}

void VoiceCleaner::clean(PcmFrame& frame, int64_t capturedAt) {
    // What played before this frame was captured can no longer meet it.
    while (!far_.empty() && farStart_ < capturedAt) {
        far_.pop_front();
        ++farStart_;
    }
    PcmFrame far{};
    // Silence until the speaker's first sample, if it starts within the frame.
    const int64_t lead =
        far_.empty() ? kFrameSamples : std::max<int64_t>(0, farStart_ - capturedAt);
    for (size_t i = size_t(std::min<int64_t>(lead, kFrameSamples)); i < far.size() && !far_.empty();
         ++i) {
        far[i] = far_.front();
        far_.pop_front();
        ++farStart_;
    }
    PcmFrame out{};
    echo_.cancel(frame.data(), far.data(), out.data());
    preprocess_.run(out.data());
    frame = out;
}
