/*
 * Serves several WebSocket paths from one HTTP server. open() stores a taker per path and adds a
 * GET route for it. When the server announces upgraded connections, _accept() drains them and
 * hands each to the taker whose path matches the socket's request URL.
 */
#include "websocket_doors.h"

#include "json_reply.h"

#include <QWebSocket>

WebSocketDoors::WebSocketDoors(QHttpServer& server)
    : server_(server) {
    connect(&server_, &QAbstractHttpServer::newWebSocketConnection, this, &WebSocketDoors::_accept);
}

void WebSocketDoors::open(const char* path, Taker taker) {
    takers_[QString::fromLatin1(path)] = std::move(taker);
    // The server hands a WebSocket upgrade over only when a route took the
    // request; the route writes nothing then, as the handshake answers it.
    server_.route(path, QHttpServerRequest::Method::Get,
                  [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                      if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                          writeJson(responder, errorBody("upgrade_required"),
                                    HttpStatus::UpgradeRequired);
                  });
}

void WebSocketDoors::_accept() {
    while (server_.hasPendingWebSocketConnections()) {
        // release() moves the socket out of the server's ownership; from here the taker, or the
        // abort branch below, is responsible for it.
        QWebSocket* socket = server_.nextPendingWebSocketConnection().release();
        if (!socket)
            return;
        const auto it = takers_.find(socket->requestUrl().path());
        if (it == takers_.end()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        it->second(socket);
    }
}
