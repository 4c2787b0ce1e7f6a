#include "phone/handset_gear.h"

#include "phone/ring_tone.h"
#include "phone/ulaw.h"

#include <QAudioFormat>
#include <QMediaDevices>

namespace {
constexpr int kRingTickMs = 20;
// How far ahead the speaker is kept, in bytes of 8 kHz PCM: 100 ms for tones,
// 40 ms for a call; a call that has 160 ms waiting drops frames until it has less.
constexpr qsizetype kRingLead = 1600;
constexpr qsizetype kCallLead = 640;
constexpr qsizetype kCallLag = 2560;

QAudioFormat monoPcm(int rate) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}
} // namespace

HandsetGear::HandsetGear(QObject* parent)
    : PhoneGear(parent) {
    ringTimer_.setInterval(kRingTickMs);
    connect(&ringTimer_, &QTimer::timeout, this, &HandsetGear::_tickRing);
}

HandsetGear::~HandsetGear() {
    _closeMic();
}

QCoro::Task<bool> HandsetGear::up() {
    if (!_ensureSpeaker())
        co_return false;
    // The tail of a ring tone must not sound into the call.
    speaker_->discard();
    speaker_->append(QByteArray(kCallLead, '\0'));
    co_return _openMic();
}

QCoro::Task<> HandsetGear::down() {
    cadence_.start(QString());
    ringTimer_.stop();
    _closeMic();
    speaker_.reset();
    co_return;
}

QCoro::Task<> HandsetGear::ring(QString pattern) {
    const bool was = !cadence_.pattern().isEmpty();
    cadence_.start(pattern);
    ringTimer_.stop();
    // What is queued of the old pattern must not outlast it.
    if (was && speaker_)
        speaker_->discard();
    if (pattern.isEmpty() || !_ensureSpeaker())
        co_return;
    _tickRing();
    ringTimer_.start();
}

void HandsetGear::hear(const QByteArray& frame) {
    if (frame.size() != kFrameSamples || !speaker_ || speaker_->queued() >= kCallLag)
        return;
    _play(ulawToPcm16(frame));
}

bool HandsetGear::_ensureSpeaker() {
    if (speaker_)
        return true;
    // The sink opens synchronously on this loop, so no opening can outlive down().
    auto speaker = std::make_unique<SpeakerStream>([this](const QByteArray& pcm, int64_t playAt) {
        if (cleaner_)
            cleaner_->reference(pcm, playAt);
    });
    if (!speaker->start())
        return false;
    speaker_ = std::move(speaker);
    return true;
}

bool HandsetGear::_openMic() {
    _closeMic();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
        return false;
    // Capture at 8 kHz where the device offers it, else at its own rate.
    QAudioFormat format = monoPcm(8000);
    if (!input.isFormatSupported(format))
        format = monoPcm(input.preferredFormat().sampleRate());
    if (!input.isFormatSupported(format))
        return false;
    recorder_ = std::make_unique<QAudioSource>(input, format);
    capture_ = recorder_->start();
    if (!capture_ || recorder_->error() != QAudio::NoError) {
        _closeMic();
        return false;
    }
    framer_.setRate(format.sampleRate());
    cleaner_.emplace();
    connect(capture_, &QIODevice::readyRead, this, &HandsetGear::_readMic);
    return true;
}

void HandsetGear::_readMic() {
    if (!capture_)
        return;
    // Whole samples only: an odd byte stays for the next read.
    const qint64 whole = capture_->bytesAvailable() & ~qint64(1);
    if (whole > 0)
        _takePcm(capture_->read(whole));
}

void HandsetGear::_takePcm(const QByteArray& chunk) {
    // Everything waiting was read, so the newest sample was captured about
    // now; the frames end where the samples still waiting for a frame begin.
    const int64_t now = VoiceCleaner::sampleAt(std::chrono::steady_clock::now());
    std::vector<PcmFrame> frames = framer_.take(chunk);
    int64_t capturedAt = now - framer_.pending() - int64_t(frames.size()) * kFrameSamples;
    for (PcmFrame& frame : frames) {
        if (cleaner_)
            cleaner_->clean(frame, capturedAt);
        capturedAt += kFrameSamples;
        emit mic(ulawOf(frame.data(), kFrameSamples));
    }
}

void HandsetGear::_play(const QByteArray& pcm) {
    if (speaker_)
        speaker_->append(pcm);
}

void HandsetGear::_tickRing() {
    if (speaker_)
        _play(cadence_.ahead(speaker_->queued(), kRingLead));
}

void HandsetGear::_closeMic() {
    if (capture_)
        disconnect(capture_, nullptr, this, nullptr);
    if (recorder_)
        recorder_->stop();
    recorder_.reset();
    capture_ = nullptr;
    framer_.clear();
    cleaner_.reset();
}
