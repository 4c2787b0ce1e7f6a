#pragma once

#include "phone/handset.h"
#include "phone/memory_phone_link.h"
#include "phone/z_base32.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

inline QString endpointOf(char fill) {
    return z32Encode(QByteArray(32, fill));
}

// Holds a pending step until the test lets it go.
class Gate : public QObject {
    Q_OBJECT

public:
    bool ok = true;
    void release(bool good) {
        ok = good;
        emit opened();
    }

signals:
    void opened();
};

// A gear that records what the handset asks of it.
class TestGear final : public PhoneGear {
    Q_OBJECT

public:
    QStringList rings;
    int ups = 0;
    int downs = 0;
    std::vector<QByteArray> heard;
    bool upResult = true;
    Gate* holdUp = nullptr;

    QCoro::Task<bool> up() override {
        ++ups;
        if (holdUp)
            co_await qCoro(holdUp, &Gate::opened);
        co_return upResult;
    }
    QCoro::Task<> down() override {
        ++downs;
        co_return;
    }
    QCoro::Task<> ring(QString pattern) override {
        rings.append(pattern);
        co_return;
    }
    void hear(const QByteArray& frame) override { heard.push_back(frame); }
    void speak(const QByteArray& frame) { emit mic(frame); }
};

// Spins the event loop until the handset satisfies `done` (or gives up).
inline bool waitFor(Handset& h, const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i)
        QSignalSpy(&h, &Handset::changed).wait(100);
    return done();
}
