#pragma once

#include <QHttpServer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QWebSocket;

// The WebSocket paths of the server. Each path gets a route (a plain request
// is answered 426) and hands its upgraded connections to its own taker, so
// that several relays share one server.
class WebSocketDoors : public QObject {
public:
    using Taker = std::function<void(QWebSocket*)>;

    explicit WebSocketDoors(QHttpServer& server);

    void open(const char* path, Taker taker);

private:
    void _accept();

    QHttpServer& server_;
    std::map<QString, Taker> takers_;
};
