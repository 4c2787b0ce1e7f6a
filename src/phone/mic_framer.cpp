/*
 * Decodes captured PCM into samples, resamples them to 8000 Hz when the device rate differs, and
 * queues them so that take can hand out whole frames; setRate and clear reset that queue.
 */
#include "phone/mic_framer.h"

#include <algorithm>

void MicFramer::setRate(int rate) {
    // Repeating the current rate keeps the pending samples; a new rate drops them, since they were
    // taken at the old rate.
    if (rate <= 0 || rate == rate_)
        return;
    rate_ = rate;
    pending_.clear();
    resampler_.reset();
    if (rate != 8000)
        resampler_.emplace(rate, 8000);
}

std::vector<PcmFrame> MicFramer::take(const QByteArray& chunk) {
    std::vector<PcmFrame> frames;
    const qsizetype count = chunk.size() / 2;
    if (count == 0)
        return frames;
    std::vector<qint16> samples(size_t(count), 0);
    const auto* bytes = reinterpret_cast<const uchar*>(chunk.constData());
    for (qsizetype i = 0; i < count; ++i)
        samples[size_t(i)] = qint16(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (resampler_)
        resampler_->process(samples.data(), count, pending_);
    else
        pending_.insert(pending_.end(), samples.begin(), samples.end());
    size_t used = 0;
    while (pending_.size() - used >= kFrameSamples) {
        PcmFrame frame;
        std::copy_n(pending_.begin() + qsizetype(used), kFrameSamples, frame.begin());
        frames.push_back(frame);
        used += kFrameSamples;
    }
    pending_.erase(pending_.begin(), pending_.begin() + qsizetype(used));
    return frames;
}

void MicFramer::clear() {
    pending_.clear();
    if (resampler_)
        resampler_->reset();
}
