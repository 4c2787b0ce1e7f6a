/*
 * Plays queued PCM on the default output and reports when each written chunk will sound. append
 * queues and feeds at once; _feed writes as much as the sink has room for, then starts or stops a
 * 10 ms timer depending on whether bytes remain. start must succeed before append accepts
 * anything.
 */
#include "phone/speaker_stream.h"

#include "phone/voice_cleaner.h"

#include <QAudioFormat>
#include <QMediaDevices>

namespace {
// Bound on bytes waiting in queue_, about 524 s of audio at 16000 bytes per second.
constexpr qsizetype kQueueLimit = 8 * 1024 * 1024;
// 100 ms in the device: short enough for a call, long enough for the feeder.
constexpr qsizetype kDeviceBuffer = 1600;
constexpr int kFeedMs = 10;
} // namespace

SpeakerStream::SpeakerStream(Played played)
    : played_(std::move(played)) {
    feeder_.setInterval(kFeedMs);
    // The timer is not started here; _feed starts it when bytes are left over.
    QObject::connect(&feeder_, &QTimer::timeout, [this] { _feed(); });
}

SpeakerStream::~SpeakerStream() {
    feeder_.stop();
    if (sink_)
        sink_->stop();
}

bool SpeakerStream::start() {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (output.isNull() || !output.isFormatSupported(format))
        return false;
    sink_ = std::make_unique<QAudioSink>(output, format);
    sink_->setBufferSize(kDeviceBuffer);
    device_ = sink_->start();
    // A sink that starts with an error is discarded, so append keeps returning false.
    if (!device_ || sink_->error() != QAudio::NoError) {
        sink_.reset();
        return false;
    }
    return true;
}

bool SpeakerStream::append(const QByteArray& pcm) {
    // Nothing is queued when start failed or was never called, or when the bound would be passed.
    if (!sink_ || queue_.size() + pcm.size() > kQueueLimit)
        return false;
    queue_.append(pcm);
    _feed();
    return true;
}

void SpeakerStream::discard() {
    queue_.clear();
    feeder_.stop();
}

qsizetype SpeakerStream::_inDevice() const {
    // Clamped at zero in case the sink reports more free bytes than its buffer size.
    return sink_ ? std::max<qsizetype>(0, sink_->bufferSize() - sink_->bytesFree()) : 0;
}

qsizetype SpeakerStream::queued() const {
    return queue_.size() + _inDevice();
}

void SpeakerStream::_feed() {
    // Without a device, all waiting PCM is dropped and the timer stops.
    if (!sink_ || !device_) {
        queue_.clear();
        feeder_.stop();
        return;
    }
    // Rounded down to an even count so only whole 16-bit samples are written: 1601 bytes free with
    // 5000 queued writes 1600.
    const qsizetype room = std::min<qsizetype>(sink_->bytesFree() & ~qsizetype(1), queue_.size());
    if (room > 0) {
        // It sounds once what the device already holds has played.
        const int64_t playAt =
            VoiceCleaner::sampleAt(std::chrono::steady_clock::now()) + int64_t(_inDevice() / 2);
        const qint64 written = device_->write(queue_.constData(), room);
        // Only bytes the device accepted are reported and removed, so a short write leaves the
        // rest for the next tick.
        if (written > 0) {
            played_(queue_.left(written), playAt);
            queue_.remove(0, written);
        }
    }
    if (queue_.isEmpty())
        feeder_.stop();
    else if (!feeder_.isActive())
        feeder_.start();
}
