#pragma once

#include "app/phone_port.h"
#include "phone/phone_address.h"
#include "phone/phone_gear.h"
#include "phone/phone_link.h"
#include "phone/voice_jitter.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The app's telephone: at most one call at a time over a phone link, heard and
// spoken through the audio gear. Every change that screens read is followed by
// `changed`. Steps that complete late (an invitation, the gear) check the
// generation, which every dial, finish and close bumps, and give up when it
// moved on. A live call ends with fault `dropped` when the link reports its
// peer gone. Incoming calls ring only while answering is on (something can
// show them); otherwise they are answered "busy".
class Handset : public PhonePort {
    Q_OBJECT

public:
    Handset(std::unique_ptr<PhoneGear> gear, std::unique_ptr<PhoneLink> link, PhoneHooks hooks,
            QObject* parent = nullptr);
    ~Handset() override;

    // PhonePort: start and stop the phone line without waiting.
    void open(const QString& endpoint, const QByteArray& secret) override;
    void close() override;
    void dialPeer(const PhoneAddress& address, const QString& myName) override;

    QCoro::Task<> openLine(QString endpoint, QByteArray secret);
    QCoro::Task<> closeLine();
    QCoro::Task<> dial(PhoneAddress address, QString myName);
    void accept() override;
    void decline() override { hangup(); }
    void hangup() override;
    void toggleMute() override;
    void setAnswering(bool answering) override { answering_ = answering; }

    CallPhase phase() const override { return phase_; }
    PhoneFault fault() const override { return fault_; }
    Wire wire() const override { return wire_; }
    long long seconds() const override { return seconds_; }
    bool muted() const override { return muted_; }
    CallWay way() const { return way_; }
    const QString& peer() const { return peer_; }
    const QString& peerAddress() const { return peerAddress_; }
    const QString& callId() const { return callId_; }
    const QString& ownEndpoint() const { return ownEndpoint_; }
    const QString& ownAddress() const { return ownAddress_; }
    bool answering() const { return answering_; }
    QString shownPeer() const override;
    QString card() const override;
    // Frames of the live call waiting to be played.
    int jitterDepth() const { return jitter_ ? jitter_->depth() : 0; }

    // How long dialing and ringing last before they give up.
    std::chrono::milliseconds ringTime{std::chrono::seconds(45)};
    // How often a live call's clock advances by one second (tests shorten it).
    std::chrono::milliseconds secondTick{std::chrono::seconds(1)};
    // How often a live call plays the next frame: the frame length, 20 ms
    // (tests that send faster shorten it alike).
    std::chrono::milliseconds playTick{20};
    // Time source for call ids and the log.
    std::function<QDateTime()> clock;

    // Plays the live call's next frame: what arrived in time, else a fill-in.
    void _play();

private:
    void _enter(CallPhase phase);
    void _goLive();
    // `unheard`: how long before the end the peer went silent; the log leaves it out.
    void _finish(CallWay way, PhoneFault fault = PhoneFault::none,
                 std::chrono::milliseconds unheard = {});
    // How a call that ends now is logged: missed while ringing, outgoing while
    // dialing, else the call's way.
    CallWay _endingWay() const;
    QString _freshId() const;
    void _onSignal(const PhoneSignal& signal);
    void _invited(const PhoneSignal& signal);
    void _onMic(const QByteArray& frame);
    void _onAudio(const QString& from, const QByteArray& bytes);
    void _onGone(const QString& peer, std::chrono::milliseconds unheard);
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
    QTimer playTimer_;
    QMetaObject::Connection micSubscription_;
    int generation_ = 0;
    bool finishing_ = false;
    long long framesSent_ = 0;
    bool answering_ = false;
    // The live call's received frames.
    std::optional<VoiceJitter> jitter_;
};
