#pragma once

#include "model/json_text.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A talk screen's hold on the peer transport.
class PeerSeat : public QObject {
public:
    using FrameCallback = std::function<void(const QString& peer, const QString& line)>;
    using AddressCallback = std::function<void(const QString& endpoint, const QString& addr)>;

    // Starts receiving talk lines and own addresses; never fails outward:
    // `linked` tells whether the seat holds the transport.
    virtual QCoro::Task<> start(FrameCallback onFrame, AddressCallback onAddress,
                                std::optional<QByteArray> secret) = 0;
    // Dials the listed peers ("endpoint", "addr") and counts them as the room's.
    virtual void notePeers(const Json& peers) = 0;
    // Dials the listed peers without counting them as the room's: they are
    // heard, and the room's frames do not go to them.
    virtual void dialPeers(const Json& peers) = 0;
    virtual void sendFrame(const QString& frame, const std::optional<QString>& except) = 0;
    virtual QCoro::Task<> close() = 0;

    bool linked = false;
};
