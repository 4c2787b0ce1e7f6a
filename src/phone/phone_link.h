#pragma once

#include "phone/phone_signal.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <stdexcept>

// An invitation could not reach the peer.
class PhoneUnreachable : public std::runtime_error {
public:
    PhoneUnreachable()
        : std::runtime_error("unreachable") {}
};

// The handset's path to other devices: signaling lines and voice datagrams.
class PhoneLink {
public:
    using AudioHandler = std::function<void(const QString& from, const QByteArray& bytes)>;
    using AddressCallback = std::function<void(const QString& endpoint, const QString& addr)>;
    using SignalHandler = std::function<void(const PhoneSignal&)>;
    // The peer, and how long before its end it was last heard from.
    using GoneHandler = std::function<void(const QString& peer, std::chrono::milliseconds unheard)>;

    virtual ~PhoneLink() = default;

    // Opens the data path. Afterwards the address callback hears every own
    // address, the signal handler every received signal, the audio handler
    // every received datagram, and the gone handler every peer whose
    // connection ended without this side dropping it (closed by the peer,
    // timed out, or gone quiet). Never fails: a link that cannot open leaves
    // dataPath() false.
    virtual QCoro::Task<> start(AudioHandler audio, AddressCallback address, SignalHandler signal,
                                GoneHandler gone, QByteArray secret) = 0;
    // True while the link can carry calls.
    virtual bool dataPath() const = 0;
    // Reaches the peer and sends the invitation; throws PhoneUnreachable.
    virtual QCoro::Task<> invite(QString peerAddress, QString callId, QString peer, QString name,
                                 QString ownAddress) = 0;
    // Sends op and call id to the peer.
    virtual void reply(const QString& callId, const QString& peer, const QString& op) = 0;
    // Sends one audio datagram to the peer.
    virtual void audio(const QString& peer, const QByteArray& bytes) = 0;
    // The call with the peer is live: keep its connection alive and watch that
    // the peer still answers.
    virtual void live(const QString& peer) = 0;
    // Forgets the peer's connection.
    virtual void drop(const QString& peer) = 0;
    // Closes the data path.
    virtual QCoro::Task<> stop() = 0;
};
