#pragma once

#include "net/quic_connection.h"

#include <QByteArray>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QuicEndpoint;

// Hands each incoming connection to the handler of its application protocol.
class ProtocolRouter {
public:
    using Handler = std::function<void(std::shared_ptr<QuicConnection>)>;

    explicit ProtocolRouter(QuicEndpoint& endpoint);
    ProtocolRouter& accept(const QByteArray& alpn, Handler handler);
    void start();
    // Stops handing out connections; those already handed out go on.
    void shutdown();

private:
    QPointer<QuicEndpoint> endpoint_;
    std::map<QByteArray, Handler> handlers_;
};
