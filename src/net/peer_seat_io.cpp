/*
 * Ties a talk screen to the shared PeerHub. start registers the frame handler, acquires the hub,
 * and only on success subscribes to own addresses and sets linked. close undoes these and releases
 * the hold. A seat that never linked has nothing to release, so close does nothing for it.
 * notePeers records room endpoints so that sendFrame reaches only that room's peers.
 */
#include "net/peer_seat_io.h"

#include "app/debug_log.h"
#include "model/json_read.h"

#include <QPointer>

namespace {

void traceStartFailed(const std::string& error, bool linked) {
    Json data = Json::object();
    data["error"] = error;
    data["linked"] = linked;
    debugLog(QStringLiteral("peer_seat_io:start"), QStringLiteral("seat start failed"), data,
             QStringLiteral("E"));
}

} // namespace

NativePeerSeat::NativePeerSeat(PeerHub& hub)
    : hub_(hub) {}

QCoro::Task<> NativePeerSeat::start(FrameCallback onFrame, AddressCallback onAddress,
                                    std::optional<QByteArray> secret) {
    QPointer<NativePeerSeat> self(this);
    PeerHub& hub = hub_;
    const std::function<void()> stop = hub.hearTalk(std::move(onFrame));
    stopHearing = stop;
    const std::string failure = co_await hub.acquireFor(self.data(), std::move(secret));
    // A seat destroyed during acquire already had its hold given back by acquireFor, so only the
    // handler is left to remove.
    if (!self) {
        stop();
        co_return;
    }
    if (failure.empty()) {
        unsubscribe = hub.listen(std::move(onAddress));
        linked = true;
        co_return;
    }
    linked = false;
    std::exchange(stopHearing, {})();
    traceStartFailed(failure, linked);
}

QCoro::Task<> NativePeerSeat::close() {
    if (!linked)
        co_return;
    linked = false;
    if (unsubscribe)
        std::exchange(unsubscribe, {})();
    if (stopHearing)
        std::exchange(stopHearing, {})();
    co_await hub_.release();
}

void NativePeerSeat::notePeers(const Json& peers) {
    if (peers.is_array())
        for (const Json& element : peers)
            if (const QString peer = jread::textOr(element, "endpoint", QString()); !peer.isEmpty())
                roomPeers.insert(peer);
    hub_.noteTalkPeers(peers);
}

std::unique_ptr<PeerSeat> openSeat() {
    return std::make_unique<NativePeerSeat>();
}
