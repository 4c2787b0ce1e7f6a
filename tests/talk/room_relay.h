#pragma once

#include "model/json_text.h"
#include "net/peer_seat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>

// Runs the event loop until `done` holds; false when it never does (a guard
// against a hung test, not a measure of speed).
inline bool roomUntil(const std::function<bool()>& done) {
    QDeadlineTimer guard(20000);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The service's side of the room relay on 127.0.0.1: takes connections and
// keeps every text message each one sent, parsed.
class RoomRelay {
public:
    RoomRelay() {
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = server.nextPendingConnection()) {
                const qsizetype index = received.size();
                received.append(QList<Json>());
                clients.append(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived,
                                 [this, index](const QString& text) {
                                     received[index].append(parseJson(text).value_or(Json()));
                                 });
            }
        });
        listen();
    }

    // The first call picks a free port; later calls listen on it again.
    bool listen() {
        const bool ok = server.listen(QHostAddress::LocalHost, port);
        port = server.serverPort();
        return ok;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // Waits until connection `index` has sent `count` messages.
    bool waitFor(qsizetype index, qsizetype count) {
        return roomUntil(
            [&] { return received.size() > index && received[index].size() >= count; });
    }

    void send(const Json& message, qsizetype index = 0) {
        clients[index]->sendTextMessage(dumpJsonText(message));
    }

    QWebSocketServer server{QStringLiteral("relay"), QWebSocketServer::NonSecureMode};
    quint16 port = 0;
    QList<QPointer<QWebSocket>> clients;
    QList<QList<Json>> received;
};

// A seat that records what the room hands it and links at once.
class RoomSeat : public PeerSeat {
public:
    QCoro::Task<> start(FrameCallback onFrame, AddressCallback onAddress,
                        std::optional<QByteArray> secret) override {
        frameCallback = std::move(onFrame);
        addressCallback = std::move(onAddress);
        secretLength = secret ? secret->size() : -1;
        linked = true;
        co_return;
    }
    void notePeers(const Json& peers) override { noted.append(peers); }
    void dialPeers(const Json&) override {}
    void sendFrame(const QString& frame, const std::optional<QString>& except) override {
        if (!except)
            sent.append(frame);
    }
    QCoro::Task<> close() override {
        linked = false;
        co_return;
    }

    FrameCallback frameCallback;
    AddressCallback addressCallback;
    qsizetype secretLength = 0;
    QList<Json> noted;
    QStringList sent;
};
