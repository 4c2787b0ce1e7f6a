#pragma once

#include "phone/phone_gear.h"

#include <QTimer>
#include <chrono>
#include <deque>
#include <vector>

// Gear for headless calls: the microphone plays a WAV file (any rate,
// converted to 8 kHz) one frame per interval, and what is heard is written to
// a WAV file at 8 kHz when the gear goes down. Either path may be empty.
class FileGear final : public PhoneGear {
    Q_OBJECT

public:
    FileGear(QString inPath, QString outPath, QObject* parent = nullptr);

    // False when the input cannot be read as 16-bit PCM WAV.
    QCoro::Task<bool> up() override;
    QCoro::Task<> down() override;
    QCoro::Task<> ring(QString) override;
    void hear(const QByteArray& frame) override;

    // Sends the next frame of the input now; false when none is left.
    bool sendNext();
    const std::vector<qint16>& heardPcm() const { return heard_; }

    // The pace of the microphone (tests and harnesses shorten it).
    std::chrono::milliseconds frameInterval{20};

signals:
    // PCM of each frame heard, as it arrives.
    void heard(const QByteArray& pcm);

private:
    void _writeHeard() const;

    QString inPath_;
    QString outPath_;
    std::deque<QByteArray> frames_;
    std::vector<qint16> heard_;
    QTimer pace_;
};
