/*
 * Plays a WAV file as microphone audio and records what is heard, for calls without sound
 * hardware. up decodes the whole input into µ-law frames queued in frames_, and the pace timer
 * sends one of them per frameInterval until the queue is empty. hear appends each decoded frame to
 * heard_, which down writes out; heard_ is never cleared here, so it keeps growing across calls.
 */
#include "phone/file_gear.h"

#include "phone/mic_framer.h"
#include "phone/ulaw.h"
#include "phone/wav_file.h"

namespace {
QByteArray pcmBytes(const std::vector<qint16>& samples) {
    // Little-endian 16-bit PCM, low byte first: sample 0x1234 becomes bytes 0x34, 0x12.
    QByteArray b(qsizetype(samples.size()) * 2, Qt::Uninitialized);
    for (size_t i = 0; i < samples.size(); ++i) {
        b[qsizetype(2 * i)] = char(quint16(samples[i]) & 0xff);
        b[qsizetype(2 * i + 1)] = char(quint16(samples[i]) >> 8);
    }
    return b;
}
} // namespace

FileGear::FileGear(QString inPath, QString outPath, QObject* parent)
    : PhoneGear(parent)
    , inPath_(std::move(inPath))
    , outPath_(std::move(outPath)) {
    connect(&pace_, &QTimer::timeout, this, [this] {
        // The timer stops itself once the queue is empty, so with no input path it stops on its
        // first tick without sending anything.
        if (!sendNext())
            pace_.stop();
    });
}

QCoro::Task<bool> FileGear::up() {
    frames_.clear();
    if (!inPath_.isEmpty()) {
        const std::optional<WavAudio> audio = readWav(inPath_);
        if (!audio)
            co_return false;
        MicFramer framer;
        framer.setRate(audio->rate);
        // The framer is told the file's rate and cuts the samples into frames; each frame becomes
        // kFrameSamples µ-law bytes.
        for (const PcmFrame& frame : framer.take(pcmBytes(audio->samples)))
            frames_.push_back(ulawOf(frame.data(), kFrameSamples));
    }
    pace_.start(frameInterval);
    co_return true;
}

QCoro::Task<> FileGear::down() {
    pace_.stop();
    frames_.clear();
    _writeHeard();
    co_return;
}

void FileGear::_writeHeard() const {
    if (!outPath_.isEmpty())
        writeWav(outPath_, WavAudio{8000, heard_});
}

QCoro::Task<> FileGear::ring(QString) {
    co_return;
}

void FileGear::hear(const QByteArray& frame) {
    // A frame of any other size is dropped and not recorded.
    if (frame.size() != kFrameSamples)
        return;
    for (quint8 b : frame)
        heard_.push_back(ulawSample(b));
    emit heard(ulawToPcm16(frame));
}

bool FileGear::sendNext() {
    if (frames_.empty())
        return false;
    const QByteArray frame = frames_.front();
    frames_.pop_front();
    emit mic(frame);
    return true;
}
