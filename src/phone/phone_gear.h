#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

// The handset's microphone, speaker and ring tones.
class PhoneGear : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens speaker and microphone; false when the microphone cannot be opened.
    virtual QCoro::Task<bool> up() = 0;
    // Closes everything; never fails.
    virtual QCoro::Task<> down() = 0;
    // "in" (incoming call), "out" (ringback) or "" (silence).
    virtual QCoro::Task<> ring(QString pattern) = 0;
    // Plays one received 160-byte µ-law frame.
    virtual void hear(const QByteArray& frame) = 0;

signals:
    // Outgoing 160-byte µ-law frames.
    void mic(const QByteArray& frame);
};
