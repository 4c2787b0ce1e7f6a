/*
 * Reports the endpoint's node address only when a fresh read differs from the last one kept. Timer
 * ticks and the endpoint's addressChanged signal both run the same comparison.
 */
#include "net/address_watch.h"

#include "net/quic_endpoint.h"

AddressWatch::AddressWatch(QuicEndpoint& endpoint, std::function<void(const NodeAddr&)> onChange,
                           int pollMs)
    : endpoint_(&endpoint)
    , onChange_(std::move(onChange))
    , last_(endpoint.nodeAddr()) {
    connect(&timer_, &QTimer::timeout, this, &AddressWatch::check);
    connect(&endpoint, &QuicEndpoint::addressChanged, this, &AddressWatch::check);
    timer_.start(pollMs);
}

void AddressWatch::check() {
    // The QPointer becomes null once the endpoint is destroyed, so later ticks do nothing.
    if (!endpoint_ || endpoint_->isClosed())
        return;
    NodeAddr now = endpoint_->nodeAddr();
    if (now == last_)
        return;
    last_ = std::move(now);
    onChange_(last_);
}
