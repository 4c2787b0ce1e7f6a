/*
 * Sends each connection the endpoint accepts to the handler registered for its negotiated
 * protocol: chained accept() calls fill the table, start() installs it, shutdown() removes it.
 */
#include "net/protocol_router.h"

#include "net/quic_endpoint.h"

ProtocolRouter::ProtocolRouter(QuicEndpoint& endpoint)
    : endpoint_(&endpoint) {}

ProtocolRouter& ProtocolRouter::accept(const QByteArray& alpn, Handler handler) {
    handlers_[alpn] = std::move(handler);
    return *this;
}

void ProtocolRouter::start() {
    if (!endpoint_)
        return;
    // The table is copied into the handler, so accept() calls made after start() only count once
    // start() runs again; connections with no registered protocol are not passed on.
    endpoint_->setAcceptHandler([handlers = handlers_](std::shared_ptr<QuicConnection> c) {
        if (const auto it = handlers.find(c->alpn()); it != handlers.end())
            it->second(std::move(c));
    });
}

void ProtocolRouter::shutdown() {
    if (endpoint_)
        endpoint_->setAcceptHandler({});
}
