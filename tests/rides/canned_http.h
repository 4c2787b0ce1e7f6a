/*
 * Serves a fixed HTTP reply to tests from a system-chosen port on the loopback address. Each
 * connection's bytes collect in a per-socket buffer until the header end and the full
 * Content-Length body have arrived. The request is then parsed, appended to requests, and answered
 * with the current status and body before the socket closes. Setting silent still records requests
 * but sends no reply, leaving the client waiting. answer() changes the reply for later requests.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A one-answer HTTP server on 127.0.0.1: every request gets the same status and
// body, or no answer at all while `silent` is set. Requests are kept for
// inspection.
class CannedHttp : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QByteArray> headerLines;
        QByteArray body;

        // Only the stored line is lowercased before comparing, so name must be passed in
        // lowercase. A null array means no line matched.
        QByteArray header(const QByteArray& name) const {
            for (const QByteArray& line : headerLines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                    return line.mid(colon + 1).trimmed();
            }
            return QByteArray();
        }
        bool hasHeader(const QByteArray& name) const { return !header(name).isNull(); }
    };

    int status = 200;
    QByteArray body;
    bool silent = false;
    QList<Request> requests;

    CannedHttp() {
        // No port is given, so the system picks a free one, which url() reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Parenting each socket to the server deletes it along with the server.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { onData(socket); });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    void answer(int code, const QByteArray& text) {
        status = code;
        body = text;
    }

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.takeFirst().trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (const QByteArray& line : lines)
            r.headerLines.push_back(line.trimmed());
        // A missing or non-numeric Content-Length reads as 0, so such a request completes at the
        // blank line.
        const qsizetype length = r.header("content-length").toLongLong();
        // Keeps waiting for more data until the whole body is buffered.
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        requests.push_back(r);
        if (silent)
            return;
        // The reason phrase is a fixed X. Connection: close plus disconnectFromHost ends each
        // connection after one reply.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
