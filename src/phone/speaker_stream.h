#pragma once

#include <QAudioSink>
#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

// A streaming playback source: 16-bit little-endian PCM, 8000 Hz, mono, on the
// system's default output. PCM is appended and handed to the device as it
// makes room; at most 8 MiB waits.
class SpeakerStream {
public:
    // Told of the PCM as it goes to the device, with the 8 kHz sample at which
    // it starts to sound (the echo canceller's far end).
    using Played = std::function<void(const QByteArray& pcm, int64_t playAt)>;

    explicit SpeakerStream(Played played);
    ~SpeakerStream();
    SpeakerStream(const SpeakerStream&) = delete;
    SpeakerStream& operator=(const SpeakerStream&) = delete;

    // Opens the default output device; false when it cannot play.
    bool start();
    // False when the bound would be passed; the PCM is then lost.
    bool append(const QByteArray& pcm);
    // Drops whatever is queued and not yet played.
    void discard();
    // Bytes appended and not yet played: waiting here and in the device.
    qsizetype queued() const;

private:
    void _feed();
    // Bytes the device holds and has not played yet.
    qsizetype _inDevice() const;

    Played played_;
    std::unique_ptr<QAudioSink> sink_;
    QPointer<QIODevice> device_;
    QByteArray queue_;
    QTimer feeder_;
};
