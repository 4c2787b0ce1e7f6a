#pragma once

#include "net/node_addr.h"
#include "net/quic_endpoint.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QTest>
#include <memory>
#include <vector>

inline const QByteArray kTalk = QByteArrayLiteral("mivo-talk/1");
inline const QByteArray kPhone = QByteArrayLiteral("mivo-phone/1");

// A fixed 32-byte seed whose bytes all equal `fill`.
inline QByteArray seedOf(char fill) {
    return QByteArray(32, fill);
}

// The endpoint's address on loopback only, as the tests dial it.
inline NodeAddr loopbackAddr(const QuicEndpoint& endpoint) {
    NodeAddr addr;
    addr.publicKey = endpoint.publicKey();
    addr.direct.push_back({QHostAddress(QHostAddress::LocalHost), endpoint.port()});
    return addr;
}

inline std::unique_ptr<QuicEndpoint> bindEndpoint(char fill) {
    return QuicEndpoint::bind(seedOf(fill), {kTalk, kPhone}, {});
}

// The connection, or the dial's error text. (QCoro::waitFor never returns when
// its task throws, so tests wait only for tasks that catch.)
struct Dialed {
    std::shared_ptr<QuicConnection> connection;
    std::string error;
};

inline QCoro::Task<Dialed> dialFrom(QuicEndpoint* endpoint, NodeAddr addr, QByteArray alpn) {
    Dialed out;
    try {
        out.connection = co_await endpoint->dial(std::move(addr), std::move(alpn));
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    co_return out;
}

inline std::shared_ptr<QuicConnection> dialOk(QuicEndpoint& endpoint, const NodeAddr& addr,
                                              const QByteArray& alpn) {
    return QCoro::waitFor(dialFrom(&endpoint, addr, alpn)).connection;
}

// Collects every connection the endpoint accepts.
struct Accepted {
    std::vector<std::shared_ptr<QuicConnection>> list;
    explicit Accepted(QuicEndpoint& endpoint) {
        endpoint.setAcceptHandler([this](std::shared_ptr<QuicConnection> c) { list.push_back(c); });
    }
};

// Reads up to and including the first line feed; what came before the end or
// an error of the stream otherwise.
inline QCoro::Task<QByteArray> readLine(std::shared_ptr<QuicStream> stream) {
    QByteArray got;
    while (!got.endsWith('\n')) {
        std::optional<QByteArray> part;
        try {
            part = co_await stream->read(4096);
        } catch (const std::exception&) {
            break;
        }
        if (!part)
            break;
        got += *part;
    }
    co_return got;
}

// The connection's next incoming stream, or none once it has ended.
inline QCoro::Task<std::shared_ptr<QuicStream>> acceptOne(std::shared_ptr<QuicConnection> c) {
    try {
        co_return co_await c->acceptStream();
    } catch (const std::exception&) {
        co_return std::shared_ptr<QuicStream>();
    }
}

// Runs the event loop until the condition holds; false after a generous cap,
// which only a broken build reaches.
template <typename Pred> bool waitUntil(Pred pred) {
    return QTest::qWaitFor(pred, 20000);
}
