/*
 * Guards one HTTP connection before the HTTP server and alongside it. It peeks at arriving bytes
 * without consuming them, parses each request head, and enforces limits on head size, body size
 * and time. A request that breaks a limit is answered here with a JSON error, and its body is
 * drained before the connection closes. The first complete request hands the socket over, and
 * later keep-alive requests are still checked. A WebSocket upgrade ends the watching. The watch is
 * a child of the socket, so it is destroyed with it and reports that through gone.
 */
#include "request_watch.h"

#include <QTcpSocket>
#include <algorithm>

namespace {

// What the watch needs to know of a request head.
struct HeadFacts {
    bool valid = true;
    qint64 length = 0;
    bool chunked = false;
    bool upgrade = false;
    // The request target without its query.
    QByteArray path;
};

HeadFacts readHead(const QByteArray& head) {
    HeadFacts facts;
    bool lengthSeen = false;
    const QList<QByteArray> lines = head.split('\n');
    // The path is the second space-separated token of the request line, and it is empty if the
    // line has fewer tokens; header lines with no colon or an empty name are skipped.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    facts.path = requestLine.value(1);
    if (const qsizetype query = facts.path.indexOf('?'); query >= 0)
        facts.path.truncate(query);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // Repeated Content-Length headers must agree: "5" then "7" marks the head invalid,
            // while "5" twice is accepted.
            if (!ok || length < 0 || (lengthSeen && length != facts.length))
                facts.valid = false;
            facts.length = length;
            lengthSeen = true;
        } else if (name == "transfer-encoding") {
            // Any Transfer-Encoding value counts as chunked, and such a request is refused.
            facts.chunked = true;
        } else if (name == "upgrade") {
            facts.upgrade = value.compare("websocket", Qt::CaseInsensitive) == 0;
        }
    }
    return facts;
}

} // namespace

RequestWatch::RequestWatch(QTcpSocket* socket, const HttpGate::Limits& limits,
                           std::function<void()> handOver, std::function<void()> gone)
    : QObject(socket)
    , socket_(socket)
    , limits_(limits)
    , handOver_(std::move(handOver))
    , gone_(std::move(gone)) {
    // One whole request fits; more waits in the kernel until it is read.
    socket_->setReadBufferSize(limits_.maxHead + limits_.maxBody);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RequestWatch::_expired);
    timer_.start(limits_.headTime);
    connect(socket_, &QIODevice::readyRead, this, &RequestWatch::_arrived);
    // Before the handover, the watch deletes the socket on disconnect, which also deletes the
    // watch as its child.
    connect(socket_, &QAbstractSocket::disconnected, this, [this]() {
        timer_.stop();
        if (!handedOver_)
            socket_->deleteLater();
    });
}

RequestWatch::~RequestWatch() {
    gone_();
}

void RequestWatch::_arrived() {
    const qint64 available = socket_->bytesAvailable();
    if (phase_ == Phase::Dropping) {
        bodyLeft_ -= socket_->skip(std::min(available, bodyLeft_));
        if (bodyLeft_ <= 0)
            socket_->disconnectFromHost();
        return;
    }
    if (phase_ == Phase::Passed || available <= seen_)
        return;
    // seen_ counts the bytes already examined that are still buffered, so only the new tail is
    // parsed.
    const QByteArray fresh = socket_->peek(available).mid(seen_);
    seen_ = available;
    _take(fresh);
}

void RequestWatch::_read() {
    // This slot is connected after _arrived, so on each arrival it runs after it and records what
    // is buffered at that point; the next peek then skips only those bytes.
    seen_ = socket_->bytesAvailable();
}

void RequestWatch::_take(QByteArray bytes) {
    while (!bytes.isEmpty() && (phase_ == Phase::Head || phase_ == Phase::Body)) {
        if (phase_ == Phase::Head) {
            if (head_.isEmpty()) {
                // Blank lines may come between requests.
                const auto start = std::find_if(bytes.cbegin(), bytes.cend(),
                                                [](char c) { return c != '\r' && c != '\n'; });
                bytes.remove(0, start - bytes.cbegin());
                if (bytes.isEmpty())
                    return;
                // After the handover, each new request gets a fresh head deadline; before it, the
                // deadline started in the constructor still runs.
                if (handedOver_)
                    timer_.start(limits_.headTime);
            }
            // Searching from three bytes back finds a terminator split across two arrivals, such
            // as "\r\n\r" followed by "\n".
            const qsizetype from = std::max<qsizetype>(0, head_.size() - 3);
            head_ += bytes;
            const qsizetype end = head_.indexOf("\r\n\r\n", from);
            if (end < 0 || end + 4 > limits_.maxHead) {
                if (head_.size() > limits_.maxHead)
                    _refuse(431, "Request Header Fields Too Large", "head_too_large", 0);
                return;
            }
            // Bytes past the head belong to the body or to the next pipelined request, so the loop
            // carries on with them.
            bytes = head_.mid(end + 4);
            head_.truncate(end + 4);
            const HeadFacts facts = readHead(head_);
            head_.clear();
            if (!facts.valid)
                return _refuse(400, "Bad Request", "bad_request", 0);
            if (facts.chunked)
                return _refuse(411, "Length Required", "length_required", 0);
            const qint64 limit = _bodyLimit(facts.path);
            if (facts.length > limit)
                return _refuse(413, "Payload Too Large", "too_large", facts.length - bytes.size());
            // A larger body must fit the buffer before the request goes on.
            if (!handedOver_ && facts.length > limits_.maxBody)
                socket_->setReadBufferSize(limits_.maxHead + facts.length);
            upgrade_ = facts.upgrade;
            bodyLeft_ = facts.length;
            phase_ = Phase::Body;
            timer_.start(limits_.bodyTime);
        }
        // A request with no Content-Length has a length of zero and completes right after its
        // head.
        const qint64 part = std::min<qint64>(bodyLeft_, bytes.size());
        bodyLeft_ -= part;
        bytes.remove(0, part);
        if (bodyLeft_ == 0)
            _complete();
    }
}

qint64 RequestWatch::_bodyLimit(const QByteArray& path) const {
    for (const auto& [large, limit] : limits_.largeBodies)
        if (path == large)
            return limit;
    return limits_.maxBody;
}

void RequestWatch::_complete() {
    phase_ = Phase::Head;
    timer_.start(limits_.idleTime);
    if (upgrade_) {
        // A WebSocket keeps its own limits on frames and messages.
        phase_ = Phase::Passed;
        timer_.stop();
        // Zero lifts the read buffer limit, since frames now pass unwatched.
        socket_->setReadBufferSize(0);
    }
    // Only the first complete request calls handOver; later requests are only checked.
    if (handedOver_)
        return;
    handedOver_ = true;
    handOver_();
    if (!upgrade_)
        connect(socket_, &QIODevice::readyRead, this, &RequestWatch::_read);
    // The server reads what is buffered on the next arrival signal.
    QMetaObject::invokeMethod(socket_, &QAbstractSocket::readyRead, Qt::QueuedConnection);
}

void RequestWatch::_refuse(int status, const char* reason, const char* code, qint64 dropBytes) {
    const QByteArray body = QByteArrayLiteral("{\"error\":\"") + code + "\"}";
    socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                   "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // The refused body is read and dropped, so that the client sees the answer
    // rather than a reset; a client that keeps sending is cut off in time.
    socket_->skip(socket_->bytesAvailable());
    seen_ = 0;
    bodyLeft_ = dropBytes;
    phase_ = Phase::Dropping;
    timer_.start(limits_.bodyTime);
    // A refusal with nothing left to drain closes at once. Otherwise _arrived skips the rest and
    // closes when the count reaches zero, or the body timer aborts the connection.
    if (bodyLeft_ <= 0)
        socket_->disconnectFromHost();
}

void RequestWatch::_expired() {
    // After an upgrade the timer no longer applies; any other expiry aborts the connection without
    // an answer.
    if (phase_ != Phase::Passed)
        socket_->abort();
}
