#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <functional>
#include <utility>

class QTcpSocket;

// One canned answer: status, headers, body, and how long to hold it back.
struct HttpAnswer {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};

    // A JSON body with "content-type: application/json; charset=utf-8".
    static HttpAnswer json(int status, const QByteArray& body);
};

// One request as it arrived: the request line's parts, the headers (names in
// lower case, in the order sent) and the body.
struct HttpRecord {
    QByteArray method;
    QByteArray path;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool has(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 for tests: routes by method and path to
// canned answers, records every request, and closes each connection after its
// answer. An unrouted request gets 404 with an empty body.
class HttpFixture : public QObject {
    Q_OBJECT

public:
    HttpFixture();

    // "http://127.0.0.1:PORT".
    QString baseUrl() const;

    // Answers every request to method + path with `answer`.
    void route(const QByteArray& method, const QByteArray& path, HttpAnswer answer);
    // Answers every request to method + path (the query aside) with what the
    // handler makes of it.
    void handle(const QByteArray& method, const QByteArray& path,
                std::function<HttpAnswer(const HttpRecord&)> handler);
    // Answers in turn; the last answer repeats.
    void routeSequence(const QByteArray& method, const QByteArray& path, QList<HttpAnswer> answers);

    const QList<HttpRecord>& requests() const { return requests_; }
    QList<HttpRecord> requestsTo(const QByteArray& method, const QByteArray& path) const;

signals:
    void received();

private:
    void _read(QTcpSocket* socket);
    void _answer(QTcpSocket* socket, const HttpRecord& record);

    QHash<QByteArray, QList<HttpAnswer>> routes_;
    QHash<QByteArray, std::function<HttpAnswer(const HttpRecord&)>> handlers_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<HttpRecord> requests_;
    // Last, so that it and its sockets end while the records still exist.
    QTcpServer server_;
};
