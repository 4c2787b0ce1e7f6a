#pragma once

#include "client_address.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <chrono>
#include <optional>

// The front door of the HTTP server. Qt's server reads a whole request body
// into memory whatever its size and waits for a slow client forever, so every
// connection comes here first: a RequestWatch holds it until its first request
// is in whole and within the limits, and watches the requests after it. A
// client (a connection's peer; trusted proxies are not counted) keeps at most
// `perClient` connections open.
class HttpGate : public QTcpServer {
public:
    struct Limits {
        qint64 maxHead = 16 * 1024;
        qint64 maxBody = 64 * 1024;
        // Paths whose requests may carry a larger body, with their own limit
        // (a photo upload).
        QList<QPair<QByteArray, qint64>> largeBodies;
        // From the connection (or a request's first byte) to the end of its head.
        std::chrono::milliseconds headTime{10000};
        // From the end of the head to the end of the body.
        std::chrono::milliseconds bodyTime{30000};
        // Between requests on a kept-alive connection.
        std::chrono::milliseconds idleTime{60000};
        int perClient = 64;
    };

    // With `tls`, each connection speaks TLS before HTTP.
    HttpGate(Limits limits, const ClientAddress& clients,
             std::optional<QSslConfiguration> tls = std::nullopt);
    ~HttpGate() override;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void _closed(const QString& client);

    Limits limits_;
    const ClientAddress& clients_;
    std::optional<QSslConfiguration> tls_;
    QHash<QString, int> open_;
};
