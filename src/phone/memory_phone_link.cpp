/*
 * Carries signals and audio between links on one party line in the same process: invitations and
 * replies become a wire line that is parsed back into a signal for the target's handler, audio
 * goes directly to the target's audio handler, and leaving tells each remaining link through its
 * gone handler. start only stores the handlers; it does not add the link to the line.
 */
#include "phone/memory_phone_link.h"

#include <algorithm>

MemoryPhoneLink::MemoryPhoneLink(PartyLine& line, QString endpoint)
    : line_(line)
    , endpoint_(std::move(endpoint)) {}

MemoryPhoneLink::~MemoryPhoneLink() {
    _leave();
}

QCoro::Task<> MemoryPhoneLink::start(AudioHandler audio, AddressCallback address,
                                     SignalHandler signal, GoneHandler gone, QByteArray) {
    signal_ = std::move(signal);
    audio_ = std::move(audio);
    gone_ = std::move(gone);
    dataPath_ = true;
    // The address callback fires at once with two empty strings, since there is no network address
    // to wait for.
    if (address)
        address(QString(), QString());
    co_return;
}

QCoro::Task<> MemoryPhoneLink::invite(QString, QString callId, QString peer, QString name,
                                      QString ownAddress) {
    MemoryPhoneLink* target = line_.find(peer);
    // With no link on the line for this endpoint the invitation fails; reply below drops its
    // message silently instead.
    if (!target)
        throw PhoneUnreachable();
    _deliver(target, QString::fromLatin1("invite"), callId, name, ownAddress);
    co_return;
}

void MemoryPhoneLink::reply(const QString& callId, const QString& peer, const QString& op) {
    if (MemoryPhoneLink* target = line_.find(peer))
        _deliver(target, op, callId, QString(), QString());
}

void MemoryPhoneLink::audio(const QString& peer, const QByteArray& bytes) {
    MemoryPhoneLink* target = line_.find(peer);
    if (!target || !target->audio_)
        return;
    // A copy: the handler may stop its own link.
    const AudioHandler handler = target->audio_;
    handler(endpoint_, bytes);
}

QCoro::Task<> MemoryPhoneLink::stop() {
    signal_ = nullptr;
    audio_ = nullptr;
    gone_ = nullptr;
    dataPath_ = false;
    _leave();
    co_return;
}

void MemoryPhoneLink::_leave() {
    line_.remove(this);
    if (endpoint_.isEmpty())
        return;
    // A copy: a handler may stop its own link.
    const std::vector<MemoryPhoneLink*> others = line_.links();
    for (MemoryPhoneLink* other : others)
        if (std::ranges::count(line_.links(), other) && other->gone_) {
            const GoneHandler handler = other->gone_;
            handler(endpoint_, std::chrono::milliseconds(0));
        }
}

void MemoryPhoneLink::_deliver(MemoryPhoneLink* target, const QString& op, const QString& call,
                               const QString& name, const QString& addr) const {
    const std::optional<PhoneSignal> signal =
        phoneSignal(endpoint_, phoneLine(callIdOf(call), op, name, addr));
    // A line that fails to parse back, or a target that has stopped, receives nothing.
    if (!signal || !target->signal_)
        return;
    const SignalHandler handler = target->signal_;
    handler(*signal);
}
