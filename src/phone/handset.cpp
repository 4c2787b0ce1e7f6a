/*
 * Runs one phone call at a time over a link and a sound gear, moving through the phases idle,
 * dialing or ringing, live, and back to idle. Link callbacks for audio, own address, signals and a
 * silent peer, together with the user's dial, accept, hangup and mute, all act on the same phase,
 * fault and peer fields, and each change emits changed. generation_ goes up on close, dial and
 * finish, so a coroutine that resumes after an await can tell that its call is over, and a
 * QPointer stops it if the handset is gone. Every return to idle goes through _finish, which stops
 * the timers, builds a call record and passes it to the logCall hook.
 */
#include "phone/handset.h"

#include "model/iso_time.h"
#include "phone/audio_packet.h"
#include "phone/phone_text.h"

#include <QPointer>

Handset::Handset(std::unique_ptr<PhoneGear> gear, std::unique_ptr<PhoneLink> link, PhoneHooks hooks,
                 QObject* parent)
    : PhonePort(parent)
    , clock(utcNow)
    , link_(std::move(link))
    , gear_(std::move(gear))
    , hooks_(std::move(hooks)) {
    phaseTimer_.setSingleShot(true);
    connect(&phaseTimer_, &QTimer::timeout, this, &Handset::_phaseTimeout);
    connect(&secondTimer_, &QTimer::timeout, this, &Handset::_tickSecond);
    playTimer_.setTimerType(Qt::PreciseTimer);
    connect(&playTimer_, &QTimer::timeout, this, &Handset::_play);
}

Handset::~Handset() {
    disconnect(micSubscription_);
}

void Handset::open(const QString& endpoint, const QByteArray& secret) {
    openLine(endpoint, secret);
}

void Handset::close() {
    closeLine();
}

void Handset::dialPeer(const PhoneAddress& address, const QString& myName) {
    dial(address, myName);
}

QCoro::Task<> Handset::openLine(QString endpoint, QByteArray secret) {
    QPointer<Handset> self(this);
    ownEndpoint_ = endpoint;
    wire_ = Wire::starting;
    emit changed();
    co_await link_->start(
        [this](const QString& from, const QByteArray& bytes) { _onAudio(from, bytes); },
        [this](const QString& e, const QString& a) { _onAddress(e, a); },
        [this](const PhoneSignal& s) { _onSignal(s); },
        [this](const QString& peer, std::chrono::milliseconds unheard) { _onGone(peer, unheard); },
        secret);
    // The handset may be destroyed while start is awaited; nothing of it may be touched after
    // that.
    if (!self)
        co_return;
    // Without a data path the line reads absent, so every later dial fails as offline.
    wire_ = link_->dataPath() ? Wire::up : Wire::absent;
    emit changed();
}

void Handset::_onAddress(const QString& endpoint, const QString& addr) {
    if (!endpoint.isEmpty())
        ownEndpoint_ = endpoint;
    if (!addr.isEmpty())
        ownAddress_ = addr;
    wire_ = Wire::up;
    emit changed();
    // The hook fires only once both the endpoint and the address are known, which may take more
    // than one report.
    if (!ownEndpoint_.isEmpty() && !ownAddress_.isEmpty() && hooks_.ownAddressKnown)
        hooks_.ownAddressKnown(ownEndpoint_, ownAddress_);
}

QCoro::Task<> Handset::closeLine() {
    QPointer<Handset> self(this);
    // Raised first so that a dial still waiting on its invitation finds a different generation and
    // drops the peer.
    ++generation_;
    hangup();
    disconnect(micSubscription_);
    micSubscription_ = {};
    co_await gear_->ring(QString());
    if (!self)
        co_return;
    co_await gear_->down();
    if (!self)
        co_return;
    co_await link_->stop();
    if (!self)
        co_return;
    wire_ = Wire::absent;
    emit changed();
}

void Handset::_fail(PhoneFault fault) {
    fault_ = fault;
    emit changed();
}

QCoro::Task<> Handset::dial(PhoneAddress address, QString myName) {
    // The checks run in this order: a busy handset reports busy even when the line is down, and
    // dialing one's own endpoint reports self before offline.
    if (phase_ != CallPhase::idle) {
        _fail(PhoneFault::busy);
        co_return;
    }
    if (address.endpoint.isEmpty() || address.endpoint == ownEndpoint_) {
        _fail(PhoneFault::self);
        co_return;
    }
    if (wire_ != Wire::up || !link_->dataPath()) {
        _fail(PhoneFault::offline);
        co_return;
    }
    if (address.addr.isEmpty()) {
        _fail(PhoneFault::unreachable);
        co_return;
    }
    QPointer<Handset> self(this);
    // g marks this attempt; any later close, finish or dial changes generation_, and the checks
    // after the await then leave this attempt alone.
    const int g = ++generation_;
    fault_ = PhoneFault::none;
    peer_ = address.endpoint;
    peerAddress_ = address.addr;
    peerName_ = address.name;
    callId_ = _freshId();
    way_ = CallWay::outgoing;
    _enter(CallPhase::dialing);
    bool reached = true;
    try {
        co_await link_->invite(address.addr, callId_, address.endpoint, clipPhoneName(myName),
                               ownAddress_);
    } catch (...) {
        reached = false;
    }
    if (!self)
        co_return;
    if (!reached) {
        // A failed invitation ends the call only if nothing replaced it and it is still dialing; a
        // hangup during the wait has already finished it.
        if (generation_ == g && phase_ == CallPhase::dialing)
            _finish(CallWay::outgoing, PhoneFault::unreachable);
        co_return;
    }
    // The caller gave up while the invitation was on its way.
    if (generation_ != g)
        link_->drop(address.endpoint);
}

void Handset::_enter(CallPhase phase) {
    phase_ = phase;
    gear_->ring(phase == CallPhase::ringing ? QStringLiteral("in") : QStringLiteral("out"));
    // ringTime bounds both dialing and ringing; when it runs out, _phaseTimeout ends the call.
    phaseTimer_.start(ringTime);
    emit changed();
}

void Handset::_phaseTimeout() {
    if (phase_ != CallPhase::dialing && phase_ != CallPhase::ringing)
        return;
    link_->reply(callId_, peer_, QStringLiteral("hangup"));
    // A timed-out incoming call is logged as missed and a timed-out outgoing one as outgoing, both
    // with the timeout fault.
    _finish(phase_ == CallPhase::ringing ? CallWay::missed : CallWay::outgoing,
            PhoneFault::timeout);
}

bool Handset::_isCurrent(const PhoneSignal& signal) const {
    return signal.call == callId_ && signal.from == peer_;
}

void Handset::_onSignal(const PhoneSignal& signal) {
    const QString& op = signal.op;
    // Invitations are handled before the current-call check because they carry a new call id; one
    // that arrives during a call or while answering_ is false is answered busy.
    if (op == QLatin1String("invite")) {
        if (phase_ == CallPhase::idle && answering_)
            _invited(signal);
        else
            link_->reply(signal.call, signal.from, QStringLiteral("busy"));
        return;
    }
    // Every other signal must match both the call id and the peer, so late replies from an earlier
    // call are ignored.
    if (!_isCurrent(signal))
        return;
    if (phase_ == CallPhase::dialing) {
        if (op == QLatin1String("accept"))
            return _goLive();
        if (op == QLatin1String("decline"))
            return _finish(CallWay::outgoing, PhoneFault::declined);
        if (op == QLatin1String("busy"))
            return _finish(CallWay::outgoing, PhoneFault::busy);
    }
    // A hangup received while ringing means the caller gave up, so the call is logged as missed.
    if (op == QLatin1String("hangup") && phase_ != CallPhase::idle)
        _finish(phase_ == CallPhase::ringing ? CallWay::missed : way_);
}

void Handset::_invited(const PhoneSignal& signal) {
    fault_ = PhoneFault::none;
    peer_ = signal.from;
    peerAddress_ = signal.addr;
    peerName_ = signal.name;
    callId_ = signal.call;
    way_ = CallWay::incoming;
    _enter(CallPhase::ringing);
}

void Handset::accept() {
    if (phase_ != CallPhase::ringing)
        return;
    link_->reply(callId_, peer_, QStringLiteral("accept"));
    _goLive();
}

CallWay Handset::_endingWay() const {
    switch (phase_) {
    case CallPhase::ringing:
        return CallWay::missed;
    case CallPhase::dialing:
        return CallWay::outgoing;
    case CallPhase::idle:
    case CallPhase::live:
        break;
    }
    return way_;
}

void Handset::hangup() {
    if (phase_ == CallPhase::idle || finishing_)
        return;
    const bool ringing = phase_ == CallPhase::ringing;
    // Refusing a ring sends decline and any other ending sends hangup, so the peer can tell a
    // refusal from an end.
    link_->reply(callId_, peer_, ringing ? QStringLiteral("decline") : QStringLiteral("hangup"));
    _finish(_endingWay());
}

void Handset::_onGone(const QString& peer, std::chrono::milliseconds unheard) {
    if (phase_ == CallPhase::idle || peer != peer_)
        return;
    _finish(_endingWay(), PhoneFault::dropped, unheard);
}

void Handset::toggleMute() {
    muted_ = !muted_;
    emit changed();
}

void Handset::_goLive() {
    if (phase_ == CallPhase::live)
        return;
    phaseTimer_.stop();
    framesSent_ = 0;
    // A new jitter buffer for each call keeps sequence numbers from an earlier call out; _onAudio
    // and _play do nothing while it is empty.
    jitter_.emplace();
    seconds_ = 0;
    fault_ = PhoneFault::none;
    phase_ = CallPhase::live;
    gear_->ring(QString());
    secondTimer_.start(secondTick);
    playTimer_.start(playTick);
    link_->live(peer_);
    // Connected once per call; _finish and closeLine clear micSubscription_, so the next call
    // connects again.
    if (!micSubscription_)
        micSubscription_ = connect(gear_.get(), &PhoneGear::mic, this, &Handset::_onMic);
    _openGear();
    if (!peer_.isEmpty() && hooks_.rememberPeer)
        hooks_.rememberPeer(PhoneContact{peer_, peerAddress_, peerName_});
    emit changed();
}

void Handset::_tickSecond() {
    if (phase_ != CallPhase::live)
        return;
    ++seconds_;
    emit changed();
}

QCoro::Task<> Handset::_openGear() {
    QPointer<Handset> self(this);
    const bool opened = co_await gear_->up();
    if (!self)
        co_return;
    if (opened && phase_ != CallPhase::live) {
        // The call ended while the gear was opening.
        co_await gear_->down();
        co_return;
    }
    // A gear that fails to open is a fault only while the call is still live; a failure after the
    // call ended is silent.
    if (!opened && phase_ == CallPhase::live)
        fault_ = PhoneFault::gear;
    if (opened || phase_ == CallPhase::live)
        emit changed();
}

void Handset::_finish(CallWay way, PhoneFault fault, std::chrono::milliseconds unheard) {
    if (phase_ == CallPhase::idle || finishing_)
        return;
    finishing_ = true;
    ++generation_;
    phaseTimer_.stop();
    secondTimer_.stop();
    playTimer_.stop();
    jitter_.reset();
    // Example for seconds: a live call at 30 counted seconds with 5000 ms unheard and a 1000 ms
    // secondTick records 25; a negative result is held at 0, and a call that never went live
    // records 0.
    CallRecord record;
    record.endpoint = peer_;
    record.addr = peerAddress_;
    record.name = peerName_.isEmpty() ? phoneShort(peer_) : peerName_;
    record.way = way;
    // A peer that fell silent before its end was noticed: the call ended then.
    record.seconds =
        phase_ == CallPhase::live
            ? std::max(0LL, seconds_ - unheard / std::max(secondTick, std::chrono::milliseconds(1)))
            : 0;
    record.at = clock();
    phase_ = CallPhase::idle;
    fault_ = fault;
    seconds_ = 0;
    muted_ = false;
    gear_->ring(QString());
    gear_->down();
    disconnect(micSubscription_);
    micSubscription_ = {};
    link_->drop(peer_);
    // Cleared before changed and logCall, so their handlers may start a new call.
    finishing_ = false;
    emit changed();
    // A call with no peer endpoint is never logged.
    if (!peer_.isEmpty() && hooks_.logCall)
        hooks_.logCall(record);
}

QString Handset::_freshId() const {
    const quint64 g = quint64(quint32(generation_));
    // The id mixes the generation, multiplied by a fixed constant, with the low 32 bits of the
    // clock's milliseconds times 1000, and prints it as 8 lowercase hex digits.
    const quint64 t = quint64(clock().toMSecsSinceEpoch()) * 1000;
    const quint32 id = quint32((g * 2654435761ULL) & 0xffffffffULL) ^ quint32(t & 0xffffffffULL);
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

void Handset::_onMic(const QByteArray& frame) {
    // Frames dropped while muted or not live use no sequence number, so sequence numbers stay
    // consecutive across a mute.
    if (muted_ || phase_ != CallPhase::live || frame.size() != kFrameSamples)
        return;
    // The sequence wraps at 65536, the range of the packet's two-byte field.
    const auto seq = quint16(framesSent_ & 0xffff);
    ++framesSent_;
    link_->audio(peer_, packAudio(seq, frame));
}

void Handset::_onAudio(const QString& from, const QByteArray& bytes) {
    // Audio from any other sender or outside a live call is dropped; unpackAudio drops a packet
    // with the wrong length or marker.
    if (phase_ != CallPhase::live || from != peer_ || !jitter_)
        return;
    if (const std::optional<AudioPacket> packet = unpackAudio(bytes))
        jitter_->put(packet->seq, packet->frame);
}

void Handset::_play() {
    if (phase_ != CallPhase::live || !jitter_)
        return;
    // playTimer_ pulls one frame per tick, so playback follows the timer rather than packet
    // arrival; a tick with nothing to take plays nothing.
    if (const std::optional<VoiceJitter::Played> played = jitter_->take())
        gear_->hear(played->frame);
}

QString Handset::shownPeer() const {
    return peerName_.isEmpty() ? phoneShort(peer_) : peerName_;
}

QString Handset::card() const {
    return phoneCard(ownAddress_, ownEndpoint_);
}
