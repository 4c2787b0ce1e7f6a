/*
 * Accepts each TCP connection for the HTTP server and wraps it in TLS when configured. It caps how
 * many connections one client may hold open, then hands the socket to a RequestWatch, which
 * releases it to the server through addPendingConnection. open_ is raised here and lowered by
 * _closed when the watch reports the connection gone.
 */
#include "http_gate.h"

#include "request_watch.h"

#include <QPointer>
#include <QSslSocket>

HttpGate::HttpGate(Limits limits, const ClientAddress& clients,
                   std::optional<QSslConfiguration> tls)
    : limits_(limits)
    , clients_(clients)
    , tls_(std::move(tls)) {}

HttpGate::~HttpGate() {
    // The connections count themselves out of open_ as they go.
    qDeleteAll(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
}

void HttpGate::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = tls_ ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    QString client;
    // Trusted peers keep an empty client string, so they are never counted, and _closed ignores
    // them.
    if (!clients_.trusts(peer)) {
        client = clients_.of(peer, QByteArray());
        int& open = open_[client];
        if (open >= limits_.perClient) {
            socket->abort();
            delete socket;
            return;
        }
        ++open;
    }
    if (tls_) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        ssl->setSslConfiguration(*tls_);
        ssl->startServerEncryption();
    }
    // A socket taken over by a WebSocket may outlive the gate.
    new RequestWatch(
        socket, limits_, [this, socket]() { addPendingConnection(socket); },
        [gate = QPointer<HttpGate>(this), client]() {
            // The QPointer turns this callback into a no-op once the gate itself has been deleted.
            if (gate)
                gate->_closed(client);
        });
}

void HttpGate::_closed(const QString& client) {
    if (client.isEmpty())
        return;
    const auto it = open_.find(client);
    if (it != open_.end() && --it.value() <= 0)
        open_.erase(it);
}
