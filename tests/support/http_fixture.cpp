/*
 * Serves canned HTTP/1.1 answers to tests over a local TCP port. Each accepted socket gets its own
 * byte buffer in pending_. On readyRead, _read waits until the whole head and the Content-Length
 * body are in, appends the request to requests_, emits received and hands it to _answer. _answer
 * looks first for a handler registered for the path without its query, then for a route or
 * sequence on the exact path, and otherwise answers 404. It writes the reply after the answer's
 * delay and then closes the connection; on disconnect the buffer is dropped and the socket is
 * deleted later.
 */
#include "support/http_fixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Key shared by routes_ and handlers_, method and path joined by one space, e.g. "GET /a?b=1".
QByteArray routeKey(const QByteArray& method, const QByteArray& path) {
    return method + ' ' + path;
}

// Reason phrase for the status line; codes not listed get a word by class, so 201 gives "OK" and
// 500 gives "Error".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

} // namespace

HttpAnswer HttpAnswer::json(int status, const QByteArray& body) {
    HttpAnswer answer;
    answer.status = status;
    // Replaces any headers with just this one, so callers add others after json() returns.
    answer.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    answer.body = body;
    return answer;
}

// Stored names are already lower case from _read, so only the asked name is folded:
// has("Content-Length") matches.
bool HttpRecord::has(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name.toLower())
            return true;
    return false;
}

// The first match wins when a header repeats; a missing header and an empty one both give an empty
// array, so use has() to tell them apart.
QByteArray HttpRecord::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name.toLower())
            return value;
    return {};
}

HttpFixture::HttpFixture() {
    // No port is given, so the system picks a free one and baseUrl reports whatever serverPort
    // returns.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Each connection starts with an empty buffer so that partial reads can build up
            // across readyRead calls.
            pending_.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                pending_.remove(socket);
                // Deletion waits for the event loop because this runs inside the socket's own
                // signal.
                socket->deleteLater();
            });
        }
    });
}

QString HttpFixture::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void HttpFixture::route(const QByteArray& method, const QByteArray& path, HttpAnswer answer) {
    // A one-element list: _answer only takes the front while more than one remains, so this answer
    // repeats for every request.
    routes_.insert(routeKey(method, path), {std::move(answer)});
}

void HttpFixture::handle(const QByteArray& method, const QByteArray& path,
                         std::function<HttpAnswer(const HttpRecord&)> handler) {
    // Replaces any earlier handler for the same key; in _answer a handler wins over a route for
    // the same method and path.
    handlers_.insert(routeKey(method, path), std::move(handler));
}

void HttpFixture::routeSequence(const QByteArray& method, const QByteArray& path,
                                QList<HttpAnswer> answers) {
    // Replaces any route or earlier sequence stored under the same key.
    routes_.insert(routeKey(method, path), std::move(answers));
}

QList<HttpRecord> HttpFixture::requestsTo(const QByteArray& method, const QByteArray& path) const {
    QList<HttpRecord> found;
    for (const HttpRecord& r : requests_)
        if (r.method == method && r.path == path)
            found.append(r);
    return found;
}

void HttpFixture::_read(QTcpSocket* socket) {
    // operator[] creates the buffer if the socket has none.
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // Nothing is parsed until the blank line that ends the head has arrived; until then the bytes
    // stay buffered.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    // A request line without at least a method and a path leaves the buffer as it is and sends no
    // answer.
    if (requestLine.size() < 2)
        return;
    HttpRecord record;
    record.method = requestLine.at(0);
    record.path = requestLine.at(1);
    qsizetype length = 0;
    // Header names are folded to lower case here; lines with no colon are skipped.
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        record.headers.append({name, value});
        if (name == "content-length")
            length = value.toLongLong();
    }
    // Waits for the whole body. E.g. a head whose blank line starts at 40 with Content-Length 10
    // needs 40 + 4 + 10 = 54 buffered bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    record.body = buffer.mid(headEnd + 4, length);
    // Cleared after one request; every answer says Connection: close, so each connection carries
    // one exchange.
    buffer.clear();
    requests_.append(record);
    // Emitted before the answer is queued, so a test woken by received already finds the record in
    // requests().
    emit received();
    _answer(socket, record);
}

void HttpFixture::_answer(QTcpSocket* socket, const HttpRecord& record) {
    HttpAnswer answer;
    answer.status = 404;
    auto route = routes_.find(routeKey(record.method, record.path));
    // Handlers match the path with its query cut off, while routes need the exact path, query
    // included.
    const auto handler =
        handlers_.constFind(routeKey(record.method, record.path.split('?').front()));
    if (handler != handlers_.constEnd())
        answer = (*handler)(record);
    else if (route != routes_.end() && !route->isEmpty())
        answer = route->size() > 1 ? route->takeFirst() : route->front();
    QByteArray bytes =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        bytes += name + ": " + value + "\r\n";
    // A 204 gets no Content-Length; every other status gets one from the body size, even when the
    // body is empty.
    if (answer.status != 204)
        bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n" + answer.body;
    // QPointer becomes null if the client hangs up and the socket is deleted while the delay runs.
    QPointer<QTcpSocket> guard(socket);
    // The socket is the timer's context, so the call is dropped if the socket is destroyed first;
    // even a zero delay puts the write after the current event.
    QTimer::singleShot(answer.delay, socket, [guard, bytes] {
        if (!guard)
            return;
        guard->write(bytes);
        guard->disconnectFromHost();
    });
}
