#pragma once

#include "phone/phone_link.h"

// The link of a build without the peer transport: there is no data path, so
// the line reads as absent and every dial fails as offline.
class AbsentPhoneLink final : public PhoneLink {
public:
    QCoro::Task<> start(AudioHandler, AddressCallback, SignalHandler, QByteArray) override;
    bool dataPath() const override { return false; }
    QCoro::Task<> invite(QString, QString, QString, QString, QString) override;
    void reply(const QString&, const QString&, const QString&) override {}
    void audio(const QString&, const QByteArray&) override {}
    void drop(const QString&) override {}
    QCoro::Task<> stop() override;
};
