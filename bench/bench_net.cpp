/*
 * Measures QUIC over loopback between two endpoints in the same process and thread, with waitFor
 * driving the event loop. One benchmark dials a fresh connection for each iteration and waits
 * until the accepting side has read a first line. A Delivery shared with the accept handler tells
 * the dialler when that line has arrived. The other two keep one connection open, built by Pair,
 * whose server echoes every datagram. Over it they time single round trips, reporting median and
 * p99, and batches of 1,000 round trips.
 */
#include "net/quic_endpoint.h"
#include "net/quic_error.h"
#include "net/wake_list.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const QByteArray kAlpn = QByteArrayLiteral("mivo-phone/1");

NodeAddr loopback(const QuicEndpoint& endpoint) {
    NodeAddr addr;
    addr.publicKey = endpoint.publicKey();
    addr.direct.push_back({QHostAddress(QHostAddress::LocalHost), endpoint.port()});
    return addr;
}

QCoro::Task<> echoDatagrams(std::shared_ptr<QuicConnection> connection) {
    try {
        // Loops until readDatagram throws a QuicError, such as when the connection closes.
        for (;;)
            connection->sendDatagram(co_await connection->readDatagram());
    } catch (const QuicError&) {
    }
}

// Lines the acceptor has read, and whoever waits for the next one.
struct Delivery {
    // Only ever grows. A waiter compares it with the value it saw before dialling.
    int count = 0;
    WakeList waiters;
};

QCoro::Task<> readOneLine(std::shared_ptr<QuicConnection> connection, Delivery* delivery) {
    try {
        auto stream = co_await connection->acceptStream();
        QByteArray got;
        // Stops at the first newline. A stream that ends before one returns without counting, so
        // no waiter is woken for it.
        while (!got.endsWith('\n')) {
            const auto part = co_await stream->read(4096);
            if (!part)
                co_return;
            got += *part;
        }
        ++delivery->count;
        delivery->waiters.wakeAll();
    } catch (const QuicError&) {
    }
}

QCoro::Task<std::shared_ptr<QuicConnection>> dialOnce(QuicEndpoint* from, NodeAddr to) {
    try {
        co_return co_await from->dial(std::move(to), kAlpn);
    } catch (const QuicError&) {
        // A failed dial gives an empty pointer instead of an exception.
        co_return std::shared_ptr<QuicConnection>();
    }
}

QCoro::Task<bool> handshakeAndLine(QuicEndpoint* from, NodeAddr to, Delivery* delivery) {
    // Taken before dialling, so a line counted during this call is seen even if the wake came
    // earlier.
    const int before = delivery->count;
    auto connection = co_await dialOnce(from, std::move(to));
    if (!connection)
        co_return false;
    connection->openStream()->write(QByteArrayLiteral("{\"kind\":\"hello\"}\n"));
    // Loops because a wake only means the count may have changed.
    while (delivery->count == before)
        co_await delivery->waiters.wait();
    // Closes each connection once its line is read, so iterations do not pile up open connections.
    connection->close(0, QByteArrayLiteral("bye"));
    co_return true;
}

// A fresh connection's handshake, stream and first line, until the acceptor
// has read the line.
void BM_HandshakeToFirstLine(benchmark::State& state) {
    auto server = QuicEndpoint::bind(QByteArray(32, 's'), {kAlpn}, {});
    auto client = QuicEndpoint::bind(QByteArray(32, 'c'), {kAlpn}, {});
    Delivery delivery;
    // The handler captures delivery by reference. delivery outlives the loop because it lives for
    // the whole benchmark.
    server->setAcceptHandler(
        [&delivery](std::shared_ptr<QuicConnection> c) { readOneLine(c, &delivery); });
    for (auto _ : state)
        if (!QCoro::waitFor(handshakeAndLine(client.get(), loopback(*server), &delivery)))
            state.SkipWithError("dial failed");
}
BENCHMARK(BM_HandshakeToFirstLine)->Unit(benchmark::kMillisecond);

QCoro::Task<qint64> datagramRoundTrip(std::shared_ptr<QuicConnection> connection,
                                      QByteArray packet) {
    const auto start = std::chrono::steady_clock::now();
    connection->sendDatagram(packet);
    try {
        co_await connection->readDatagram();
    } catch (const QuicError&) {
        // Returns -1 when reading the echo fails, which callers read as a dead connection.
        co_return -1;
    }
    co_return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start)
        .count();
}

struct Pair {
    // Members are built in declaration order, so both endpoints exist before the constructor
    // dials.
    std::unique_ptr<QuicEndpoint> server = QuicEndpoint::bind(QByteArray(32, 's'), {kAlpn}, {});
    std::unique_ptr<QuicEndpoint> client = QuicEndpoint::bind(QByteArray(32, 'c'), {kAlpn}, {});
    std::shared_ptr<QuicConnection> connection;

    Pair() {
        server->setAcceptHandler([](std::shared_ptr<QuicConnection> c) { echoDatagrams(c); });
        // connection stays empty if the dial fails.
        connection = QCoro::waitFor(dialOnce(client.get(), loopback(*server)));
    }
};

// One 163-byte voice packet out and echoed back; median and p99 as counters.
void BM_DatagramRoundTrip(benchmark::State& state) {
    Pair pair;
    const QByteArray packet(163, '\x7f');
    std::vector<qint64> samples;
    for (auto _ : state) {
        const qint64 us = QCoro::waitFor(datagramRoundTrip(pair.connection, packet));
        if (us < 0) {
            state.SkipWithError("connection ended");
            break;
        }
        samples.push_back(us);
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        // Indices come from the sorted samples. With 1,000 samples the median is element 500 and
        // p99 is element 990. The min keeps p99 on the last element for very small counts.
        state.counters["median_us"] = double(samples[samples.size() / 2]);
        state.counters["p99_us"] =
            double(samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]);
    }
}
BENCHMARK(BM_DatagramRoundTrip)->Unit(benchmark::kMicrosecond);

QCoro::Task<> thousandRoundTrips(std::shared_ptr<QuicConnection> connection, QByteArray packet) {
    // Stops at the first failed round trip rather than timing the rest.
    for (int i = 0; i < 1000; ++i)
        if (co_await datagramRoundTrip(connection, packet) < 0)
            co_return;
}

// CPU time of both endpoints (one thread) for 1,000 echoed voice packets.
void BM_CpuPerThousandDatagrams(benchmark::State& state) {
    Pair pair;
    const QByteArray packet(163, '\x7f');
    for (auto _ : state)
        QCoro::waitFor(thousandRoundTrips(pair.connection, packet));
}
BENCHMARK(BM_CpuPerThousandDatagrams)->Unit(benchmark::kMillisecond);

} // namespace
