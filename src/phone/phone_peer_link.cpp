/*
 * Adapts the abstract phone link onto the shared peer hub. start installs this link's line, audio
 * and end handlers on the hub, then awaits the hub's acquisition; on success it subscribes the
 * address callback and opens the data path. Outgoing signaling goes out as JSON lines built by
 * phoneLine. Incoming lines pass through _onLine, which forwards only the ones phoneSignal
 * accepts. stop and the destructor undo start in the same order (unsubscribe, unhook, then release
 * the hub only if it was acquired), and QPointer guards let coroutine resumptions and hub-held
 * lambdas notice that the link is gone.
 */
#include "phone/phone_peer_link.h"

#include "app/debug_log.h"

#include <QPointer>

namespace {

// Logs the hub's failure text together with the data path state, at error level.
void traceStartFailed(const std::string& error, bool dataPath) {
    Json data = Json::object();
    data["error"] = error;
    data["dataPath"] = dataPath;
    debugLog(QStringLiteral("phone_link_io:start"), QStringLiteral("phone link failed"), data,
             QStringLiteral("E"));
}

} // namespace

PhonePeerLink::PhonePeerLink(PeerHub& hub)
    : hub_(hub) {}

// Mirrors stop() without awaiting the release; holding_ limits the release to links whose acquire
// succeeded.
PhonePeerLink::~PhonePeerLink() {
    if (unsubscribe_)
        std::exchange(unsubscribe_, {})();
    _unhook();
    if (holding_)
        hub_.release();
}

QCoro::Task<> PhonePeerLink::start(AudioHandler audio, AddressCallback address,
                                   SignalHandler signal, GoneHandler gone, QByteArray secret) {
    // The link may be deleted while the acquire is suspended; self turns null then, and no member
    // may be touched after resuming, which is also why the hub is bound to a local reference
    // first.
    QPointer<PhonePeerLink> self(this);
    PeerHub& hub = hub_;
    signal_ = std::move(signal);
    // Handlers are hooked before the acquire, so lines that arrive while it is pending already
    // reach this link.
    _hook(std::move(audio), std::move(gone));
    const std::string failure = co_await hub.acquireFor(self.data(), std::move(secret));
    if (!self)
        co_return;
    // An empty failure text means the hub was acquired.
    if (failure.empty()) {
        unsubscribe_ = hub.listen(std::move(address));
        holding_ = true;
        dataPath_ = true;
        co_return;
    }
    dataPath_ = false;
    holding_ = false;
    // A failed start clears the hub's handlers so the link hears nothing; the hub is not released
    // because it was never held.
    _unhook();
    traceStartFailed(failure, dataPath_);
}

void PhonePeerLink::_onLine(const QString& from, const QString& line) {
    const std::optional<PhoneSignal> signal = phoneSignal(from, line);
    // Lines that fail validation, and lines arriving after stop() cleared signal_, are dropped
    // silently.
    if (!signal || !signal_)
        return;
    // A copy: the handler may stop this link.
    const SignalHandler handler = signal_;
    handler(*signal);
}

QCoro::Task<> PhonePeerLink::invite(QString peerAddress, QString callId, QString peer, QString name,
                                    QString ownAddress) {
    // Fails at once, without touching the hub, when start did not open the data path.
    if (!dataPath_)
        throw PhoneUnreachable();
    PeerHub& hub = hub_;
    bool reached = true;
    // The catch only records the failure; the cleanup and the single PhoneUnreachable happen after
    // it, so callers see one error type whatever connectPhone threw.
    try {
        co_await hub.connectPhone(peer, peerAddress);
    } catch (const std::exception&) {
        reached = false;
    }
    if (!reached) {
        // The half-made connection is dropped before reporting, so a retry starts from nothing.
        hub.dropPhone(peer);
        throw PhoneUnreachable();
    }
    // The invitation carries the caller's name and own address so the peer can show and reach it.
    hub.sendPhone(peer, phoneLine(callId, QString::fromLatin1("invite"), name, ownAddress));
}

void PhonePeerLink::reply(const QString& callId, const QString& peer, const QString& op) {
    hub_.sendPhone(peer, phoneLine(callId, op));
}

void PhonePeerLink::audio(const QString& peer, const QByteArray& bytes) {
    hub_.sendPhoneAudio(peer, bytes);
}

void PhonePeerLink::live(const QString& peer) {
    hub_.keepPhoneAlive(peer);
}

void PhonePeerLink::drop(const QString& peer) {
    hub_.dropPhone(peer);
}

QCoro::Task<> PhonePeerLink::stop() {
    // Runs again after a second stop() without effect: unsubscribe_ is emptied by the exchange,
    // and holding_ is cleared before the await, so the hub is released only once.
    if (unsubscribe_)
        std::exchange(unsubscribe_, {})();
    signal_ = nullptr;
    _unhook();
    dataPath_ = false;
    if (!holding_)
        co_return;
    holding_ = false;
    co_await hub_.release();
}

void PhonePeerLink::_hook(AudioHandler audio, GoneHandler gone) {
    QPointer<PhonePeerLink> self(this);
    // The lambda holds only a QPointer, so a line the hub delivers after this link is destroyed is
    // ignored.
    hub_.phoneLineHandler = [self](const QString& from, const QString& line) {
        if (self)
            self->_onLine(from, line);
    };
    hub_.audioHandler = std::move(audio);
    // The gone handler is moved into the lambda and called only while the link exists and a
    // handler was given.
    hub_.phoneEndHandler = [self, gone = std::move(gone)](const QString& peer,
                                                          std::chrono::milliseconds unheard) {
        if (self && gone)
            gone(peer, unheard);
    };
    hooked_ = true;
}

void PhonePeerLink::_unhook() {
    // The exchange makes a second call a no-op, and a link that never hooked leaves the hub's
    // handlers as they are.
    if (!std::exchange(hooked_, false))
        return;
    hub_.phoneLineHandler = {};
    hub_.audioHandler = {};
    hub_.phoneEndHandler = {};
}
