#pragma once

#include "model/records.h"
#include "phone/call_state.h"
#include "phone/phone_address.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The handset as the shell and the screens see it: the phone line, the call
// and what the screens show of it. `changed` follows every change they read.
class PhonePort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts and stops the phone line without waiting.
    virtual void open(const QString& endpoint, const QByteArray& secret) = 0;
    virtual void close() = 0;

    // Places a call without waiting; `myName` is shown to the callee.
    virtual void dialPeer(const PhoneAddress& address, const QString& myName) = 0;
    virtual void accept() = 0;
    virtual void decline() = 0;
    virtual void hangup() = 0;
    virtual void toggleMute() = 0;
    // Whether incoming calls may ring: only while something can show them.
    virtual void setAnswering(bool answering) = 0;

    virtual CallPhase phase() const = 0;
    virtual PhoneFault fault() const = 0;
    virtual Wire wire() const = 0;
    virtual long long seconds() const = 0;
    virtual bool muted() const = 0;
    // The peer's name, else its short endpoint id.
    virtual QString shownPeer() const = 0;
    // This device's card: its number and address.
    virtual QString card() const = 0;

signals:
    void changed();
};

// The three callbacks the handset is built with, in this order.
struct PhoneHooks {
    std::function<void(const QString& endpoint, const QString& addr)> ownAddressKnown;
    std::function<void(const PhoneContact&)> rememberPeer;
    std::function<void(const CallRecord&)> logCall;
};

using PhoneFactory = std::function<std::unique_ptr<PhonePort>(PhoneHooks)>;

// A handset that never rings: the phone line when no calls are built.
class IdlePhone : public PhonePort {
    Q_OBJECT

public:
    using PhonePort::PhonePort;

    void open(const QString&, const QByteArray&) override {}
    void close() override {}
    void dialPeer(const PhoneAddress&, const QString&) override {}
    void accept() override {}
    void decline() override {}
    void hangup() override {}
    void toggleMute() override {}
    void setAnswering(bool) override {}
    CallPhase phase() const override { return CallPhase::idle; }
    PhoneFault fault() const override { return PhoneFault::none; }
    Wire wire() const override { return Wire::absent; }
    long long seconds() const override { return 0; }
    bool muted() const override { return false; }
    QString shownPeer() const override { return QString(); }
    QString card() const override { return QString(); }
};
