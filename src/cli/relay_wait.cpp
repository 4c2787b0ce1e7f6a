/*
 * Suspends a coroutine until the endpoint's relays report settled, the relays go away, the
 * endpoint is destroyed, or kRelayWait (3 s) runs out. Both the relayChanged signal and the timer
 * wake the loop, which then rechecks every condition.
 */
#include "cli/relay_wait.h"

#include "net/quic_endpoint.h"
#include "net/wake_list.h"

#include <QPointer>
#include <QTimer>
#include <chrono>

namespace {
constexpr std::chrono::milliseconds kRelayWait(3000);
}

QCoro::Task<> awaitRelay(QuicEndpoint* endpoint) {
    // QPointer turns null if the endpoint is deleted while the coroutine is suspended, which the
    // raw pointer would not show.
    QPointer<QuicEndpoint> self(endpoint);
    if (!self || !self->relays())
        co_return;
    WakeList wake;
    // Owns the connections below, so they end with this wait.
    QObject guard;
    QObject::connect(endpoint, &QuicEndpoint::relayChanged, &guard, [&wake] { wake.wakeAll(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &guard, [&wake] { wake.wakeAll(); });
    limit.start(kRelayWait);
    // The single-shot timer stops being active once it fires, which ends the loop on timeout.
    while (self && self->relays() && !self->relays()->settled() && limit.isActive())
        co_await wake.wait();
}
