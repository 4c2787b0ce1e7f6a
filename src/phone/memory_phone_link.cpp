#include "phone/memory_phone_link.h"

MemoryPhoneLink::MemoryPhoneLink(PartyLine& line, QString endpoint)
    : line_(line)
    , endpoint_(std::move(endpoint)) {}

MemoryPhoneLink::~MemoryPhoneLink() {
    line_.remove(this);
}

QCoro::Task<> MemoryPhoneLink::start(AudioHandler audio, AddressCallback address,
                                     SignalHandler signal, QByteArray) {
    signal_ = std::move(signal);
    audio_ = std::move(audio);
    dataPath_ = true;
    if (address)
        address(QString(), QString());
    co_return;
}

QCoro::Task<> MemoryPhoneLink::invite(QString, QString callId, QString peer, QString name,
                                      QString ownAddress) {
    MemoryPhoneLink* target = line_.find(peer);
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
    line_.remove(this);
    signal_ = nullptr;
    audio_ = nullptr;
    dataPath_ = false;
    co_return;
}

void MemoryPhoneLink::_deliver(MemoryPhoneLink* target, const QString& op, const QString& call,
                               const QString& name, const QString& addr) const {
    const std::optional<PhoneSignal> signal =
        phoneSignal(endpoint_, phoneLine(callIdOf(call), op, name, addr));
    if (!signal || !target->signal_)
        return;
    const SignalHandler handler = target->signal_;
    handler(*signal);
}
