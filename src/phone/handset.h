#pragma once

#include "app/phone_port.h"
#include "phone/phone_address.h"
#include "phone/phone_gear.h"
#include "phone/phone_link.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

enum class CallPhase { idle, dialing, ringing, live };
enum class Wire { starting, up, absent };
enum class PhoneFault { none, busy, unreachable, declined, self, offline, gear, timeout };

// The app's telephone: at most one call at a time over a phone link, heard and
// spoken through the audio gear. Every change that screens read is followed by
// `changed`. Steps that complete late (an invitation, the gear) check the
// generation, which every dial, finish and close bumps, and give up when it
// moved on.
class Handset : public QObject, public PhonePort {
    Q_OBJECT

public:
    Handset(std::unique_ptr<PhoneGear> gear, std::unique_ptr<PhoneLink> link, PhoneHooks hooks,
            QObject* parent = nullptr);
    ~Handset() override;

    // PhonePort: start and stop the phone line without waiting.
    void open(const QString& endpoint, const QByteArray& secret) override;
    void close() override;

    QCoro::Task<> openLine(QString endpoint, QByteArray secret);
    QCoro::Task<> closeLine();
    QCoro::Task<> dial(PhoneAddress address, QString myName);
    void accept();
    void decline() { hangup(); }
    void hangup();
    void toggleMute();

    CallPhase phase() const { return phase_; }
    PhoneFault fault() const { return fault_; }
    Wire wire() const { return wire_; }
    long long seconds() const { return seconds_; }
    bool muted() const { return muted_; }
    CallWay way() const { return way_; }
    const QString& peer() const { return peer_; }
    const QString& peerAddress() const { return peerAddress_; }
    const QString& callId() const { return callId_; }
    const QString& ownEndpoint() const { return ownEndpoint_; }
    const QString& ownAddress() const { return ownAddress_; }
    // The peer's name, else its short endpoint id.
    QString shownPeer() const;
    // This device's card.
    QString card() const;

    // How long dialing and ringing last before they give up.
    std::chrono::milliseconds ringTime{std::chrono::seconds(45)};
    // How often a live call's clock advances by one second (tests shorten it).
    std::chrono::milliseconds secondTick{std::chrono::seconds(1)};
    // Time source for call ids and the log.
    std::function<QDateTime()> clock;

signals:
    void changed();

private:
    void _enter(CallPhase phase);
    void _goLive();
    void _finish(CallWay way, PhoneFault fault = PhoneFault::none);
    QString _freshId() const;
    void _onSignal(const PhoneSignal& signal);
    void _invited(const PhoneSignal& signal);
    void _onMic(const QByteArray& frame);
    void _onAudio(const QString& from, const QByteArray& bytes);
    void _onAddress(const QString& endpoint, const QString& addr);
    QCoro::Task<> _openGear();
    void _fail(PhoneFault fault);
    void _phaseTimeout();
    void _tickSecond();
    bool _isCurrent(const PhoneSignal& signal) const;

    std::unique_ptr<PhoneLink> link_;
    std::unique_ptr<PhoneGear> gear_;
    PhoneHooks hooks_;
    CallPhase phase_ = CallPhase::idle;
    PhoneFault fault_ = PhoneFault::none;
    Wire wire_ = Wire::starting;
    QString ownEndpoint_;
    QString ownAddress_;
    QString peer_;
    QString peerAddress_;
    QString peerName_;
    QString callId_;
    CallWay way_ = CallWay::outgoing;
    bool muted_ = false;
    long long seconds_ = 0;
    QTimer phaseTimer_;
    QTimer secondTimer_;
    QMetaObject::Connection micSubscription_;
    int generation_ = 0;
    bool finishing_ = false;
    long long framesSent_ = 0;
    std::optional<quint16> lastHeard_;
};
