#pragma once

#include "phone/mic_framer.h"
#include "phone/phone_gear.h"
#include "phone/ring_tone.h"
#include "phone/speaker_stream.h"
#include "phone/voice_cleaner.h"

#include <QAudioSource>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

// The real gear on the system's default audio devices: captures the
// microphone, cleans it and cuts it into µ-law frames, plays received frames
// and the ring tones. The speaker is kept a little ahead of the clock (the
// tones by a tenth of a second, a call by two frames), so a late timer does not
// starve it, and at most a few frames behind, so the delay cannot creep up.
class HandsetGear final : public PhoneGear {
    Q_OBJECT

public:
    explicit HandsetGear(QObject* parent = nullptr);
    ~HandsetGear() override;

    QCoro::Task<bool> up() override;
    QCoro::Task<> down() override;
    QCoro::Task<> ring(QString pattern) override;
    void hear(const QByteArray& frame) override;

private:
    bool _ensureSpeaker();
    bool _openMic();
    void _readMic();
    void _takePcm(const QByteArray& chunk);
    void _play(const QByteArray& pcm);
    void _tickRing();
    void _closeMic();

    MicFramer framer_;
    std::optional<VoiceCleaner> cleaner_;
    std::unique_ptr<QAudioSource> recorder_;
    QPointer<QIODevice> capture_;
    std::unique_ptr<SpeakerStream> speaker_;
    QTimer ringTimer_;
    RingCadence cadence_;
};
