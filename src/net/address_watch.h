#pragma once

#include "net/node_addr.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QuicEndpoint;

// A subscription to an endpoint's node address: it looks at the interface set
// every `pollMs`, and whenever the endpoint's relay reports another public
// address, and reports each new address. Destroying it cancels it.
class AddressWatch : public QObject {
public:
    AddressWatch(QuicEndpoint& endpoint, std::function<void(const NodeAddr&)> onChange, int pollMs);

    // Looks now instead of at the next tick.
    void check();

private:
    QPointer<QuicEndpoint> endpoint_;
    std::function<void(const NodeAddr&)> onChange_;
    NodeAddr last_;
    QTimer timer_;
};
