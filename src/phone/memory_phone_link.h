#pragma once

#include "phone/party_line.h"
#include "phone/phone_link.h"

// A link that passes signals and audio between links of the same process, by
// way of the wire format, so it applies exactly the rules of the real line. A
// link that stops or is destroyed is gone for the links still on the line.
class MemoryPhoneLink final : public PhoneLink {
public:
    explicit MemoryPhoneLink(PartyLine& line = PartyLine::shared(), QString endpoint = QString());
    ~MemoryPhoneLink() override;
    MemoryPhoneLink(const MemoryPhoneLink&) = delete;
    MemoryPhoneLink& operator=(const MemoryPhoneLink&) = delete;

    QCoro::Task<> start(AudioHandler audio, AddressCallback address, SignalHandler signal,
                        GoneHandler gone, QByteArray secret) override;
    bool dataPath() const override { return dataPath_; }
    QCoro::Task<> invite(QString peerAddress, QString callId, QString peer, QString name,
                         QString ownAddress) override;
    void reply(const QString& callId, const QString& peer, const QString& op) override;
    void audio(const QString& peer, const QByteArray& bytes) override;
    void live(const QString&) override {}
    void drop(const QString&) override {}
    // Leaves the party line; every link still on it hears that this one is gone.
    QCoro::Task<> stop() override;

    const QString& endpoint() const { return endpoint_; }

private:
    void _leave();
    void _deliver(MemoryPhoneLink* target, const QString& op, const QString& call,
                  const QString& name, const QString& addr) const;

    PartyLine& line_;
    QString endpoint_;
    SignalHandler signal_;
    AudioHandler audio_;
    GoneHandler gone_;
    bool dataPath_ = false;
};
