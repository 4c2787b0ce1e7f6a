#pragma once

#include "phone/phone_gear.h"

// The gear of test runs: no sound, no microphone frames, never fails.
class SilentGear final : public PhoneGear {
    Q_OBJECT

public:
    using PhoneGear::PhoneGear;

    QCoro::Task<bool> up() override;
    QCoro::Task<> down() override;
    QCoro::Task<> ring(QString pattern) override;
    void hear(const QByteArray&) override {}
};
