#pragma once

#include "net/peer_hub_io.h"
#include "phone/phone_link.h"

#include <QObject>
#include <functional>

// The app's phone link: signaling lines and voice datagrams over the peer hub,
// which it holds from start to stop (sharing it with any talk seat).
class PhonePeerLink final : public QObject, public PhoneLink {
public:
    explicit PhonePeerLink(PeerHub& hub = PeerHub::instance());
    // A link dropped without stop() still lets go of the hub and its handlers.
    ~PhonePeerLink() override;
    PhonePeerLink(const PhonePeerLink&) = delete;
    PhonePeerLink& operator=(const PhonePeerLink&) = delete;

    QCoro::Task<> start(AudioHandler audio, AddressCallback address, SignalHandler signal,
                        GoneHandler gone, QByteArray secret) override;
    bool dataPath() const override { return dataPath_; }
    QCoro::Task<> invite(QString peerAddress, QString callId, QString peer, QString name,
                         QString ownAddress) override;
    void reply(const QString& callId, const QString& peer, const QString& op) override;
    void audio(const QString& peer, const QByteArray& bytes) override;
    void live(const QString& peer) override;
    void drop(const QString& peer) override;
    QCoro::Task<> stop() override;

private:
    void _onLine(const QString& from, const QString& line);
    // Points the hub's phone line, audio and end handlers here, and clears them.
    void _hook(AudioHandler audio, GoneHandler gone);
    void _unhook();

    PeerHub& hub_;
    bool holding_ = false;
    bool dataPath_ = false;
    // True while the hub's phone handlers are this link's.
    bool hooked_ = false;
    std::function<void()> unsubscribe_;
    SignalHandler signal_;
};
