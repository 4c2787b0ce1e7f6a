#include "phone/voice_cleaner.h"

namespace {
// 200 ms of echo tail; half a second of far end waiting for the microphone.
constexpr int kEchoTail = 1600;
constexpr size_t kFarLimit = 4000;
} // namespace

VoiceCleaner::VoiceCleaner()
    : echo_(kFrameSamples, kEchoTail, 8000)
    , preprocess_(kFrameSamples, 8000, echo_) {}

void VoiceCleaner::reference(const QByteArray& pcm) {
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        far_.push_back(qint16(bytes[i] | (bytes[i + 1] << 8)));
    while (far_.size() > kFarLimit)
        far_.pop_front();
}

void VoiceCleaner::clean(PcmFrame& frame) {
    PcmFrame far{};
    for (size_t i = 0; i < far.size() && !far_.empty(); ++i) {
        far[i] = far_.front();
        far_.pop_front();
    }
    PcmFrame out{};
    echo_.cancel(frame.data(), far.data(), out.data());
    preprocess_.run(out.data());
    frame = out;
}
