#pragma once

#include "model/records.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// What the shell needs of the handset: open the phone line with the device's
// endpoint id and 32-byte key seed, and close it.
class PhonePort {
public:
    virtual ~PhonePort() = default;
    virtual void open(const QString& endpoint, const QByteArray& secret) = 0;
    virtual void close() = 0;
};

// The three callbacks the handset is built with, in this order.
struct PhoneHooks {
    std::function<void(const QString& endpoint, const QString& addr)> ownAddressKnown;
    std::function<void(const PhoneContact&)> rememberPeer;
    std::function<void(const CallRecord&)> logCall;
};

using PhoneFactory = std::function<std::unique_ptr<PhonePort>(PhoneHooks)>;

// A handset that never rings: the phone line before calls are built.
class IdlePhone final : public PhonePort {
public:
    void open(const QString&, const QByteArray&) override {}
    void close() override {}
};
