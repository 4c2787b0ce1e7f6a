#pragma once

#include "http_gate.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

// Watches one connection in front of the HTTP server. It reads each request's
// head by peeking, never consuming: a head over the limit, a body said to be
// over the limit or a chunked body is refused at once (the refused body is
// read and dropped, never kept), and a client too slow with a head or a body
// is dropped. The first request is held back until it is in whole; then the
// connection goes to the server, and the watch sees each later read first.
// It lives as the socket's child.
class RequestWatch : public QObject {
public:
    RequestWatch(QTcpSocket* socket, const HttpGate::Limits& limits, std::function<void()> handOver,
                 std::function<void()> gone);
    ~RequestWatch() override;

private:
    enum class Phase { Head, Body, Dropping, Passed };

    // Runs before the server's own reading of each arrival.
    void _arrived();
    // Runs after it: what the server left unread was already looked at.
    void _read();
    void _take(QByteArray bytes);
    bool _endHead();
    void _complete();
    qint64 _bodyLimit(const QByteArray& path) const;
    void _refuse(int status, const char* reason, const char* code, qint64 dropBytes);
    void _expired();

    QTcpSocket* socket_;
    HttpGate::Limits limits_;
    std::function<void()> handOver_;
    std::function<void()> gone_;
    Phase phase_ = Phase::Head;
    bool handedOver_ = false;
    bool upgrade_ = false;
    // How many of the unread bytes at the front of the socket were looked at.
    qint64 seen_ = 0;
    QByteArray head_;
    qint64 bodyLeft_ = 0;
    QTimer timer_;
};
