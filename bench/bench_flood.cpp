#include "net/quic_endpoint.h"
#include "net/quic_error.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace {

const QByteArray kAlpn = QByteArrayLiteral("mivo-talk/1");
const QHostAddress kLoopback(QHostAddress::LocalHost);

NodeAddr loopbackTo(const QByteArray& key, quint16 port) {
    NodeAddr addr;
    addr.publicKey = key;
    addr.direct.push_back({kLoopback, port});
    return addr;
}

QCoro::Task<std::shared_ptr<QuicConnection>> dialQuietly(QuicEndpoint* from, NodeAddr to) {
    try {
        co_return co_await from->dial(std::move(to), kAlpn);
    } catch (const QuicError&) {
        co_return std::shared_ptr<QuicConnection>();
    }
}

QCoro::Task<> echoBytes(std::shared_ptr<QuicConnection> connection) {
    try {
        auto stream = co_await connection->acceptStream();
        while (const auto part = co_await stream->read(4096))
            stream->write(*part);
    } catch (const QuicError&) {
    }
}

// One byte out on the stream and back: lost packets are sent again, so the
// round ends even when the flood overflows a socket buffer.
QCoro::Task<bool> echoed(std::shared_ptr<QuicStream> stream) {
    stream->write(QByteArrayLiteral("p"));
    try {
        co_return bool(co_await stream->read(1));
    } catch (const QuicError&) {
        co_return false;
    }
}

// First datagrams of real dials to the key, each with a connection id of its
// own, caught on a socket that never answers.
std::vector<QByteArray> catchInitials(const QByteArray& key, size_t count) {
    QUdpSocket tap;
    tap.bind(kLoopback, 0);
    auto dialer = QuicEndpoint::bind(QByteArray(32, 'f'), {kAlpn}, {});
    std::map<QByteArray, QByteArray> byId;
    const auto drain = [&] {
        while (tap.hasPendingDatagrams()) {
            QByteArray bytes(int(tap.pendingDatagramSize()), Qt::Uninitialized);
            tap.readDatagram(bytes.data(), bytes.size());
            if (bytes.size() >= 1200 && (uchar(bytes[0]) & 0xf0) == 0xc0)
                byId.emplace(bytes.mid(6, bytes[5]), bytes);
        }
    };
    for (size_t i = 0; i < count; ++i) {
        dialQuietly(dialer.get(), loopbackTo(key, tap.localPort()));
        QCoreApplication::processEvents();
        drain();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (byId.size() < count && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        drain();
    }
    dialer->close();
    std::vector<QByteArray> out;
    for (const auto& [id, bytes] : byId)
        out.push_back(bytes);
    return out;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

// A flood of real Initials from 64 source ports, 256 a round; each round ends
// when a byte an honest peer sent after it comes back, so every Initial that
// arrived has been handled (admitted or asked to retry). Items: Initials sent.
void BM_HandshakeFlood(benchmark::State& state) {
    auto victim = QuicEndpoint::bind(QByteArray(32, 'v'), {kAlpn}, {});
    victim->setAcceptHandler([](std::shared_ptr<QuicConnection> c) { echoBytes(c); });
    const std::vector<QByteArray> initials = catchInitials(victim->publicKey(), 512);
    auto honest = QuicEndpoint::bind(QByteArray(32, 'h'), {kAlpn}, {});
    auto connection =
        QCoro::waitFor(dialQuietly(honest.get(), loopbackTo(victim->publicKey(), victim->port())));
    if (!connection || initials.empty()) {
        state.SkipWithError("setup failed");
        return;
    }
    const auto stream = connection->openStream();
    std::vector<std::unique_ptr<QUdpSocket>> ports;
    for (int i = 0; i < 64; ++i) {
        ports.push_back(std::make_unique<QUdpSocket>());
        ports.back()->bind(kLoopback, 0);
    }
    const long before = residentKb();
    size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i, ++next)
            ports[next % ports.size()]->writeDatagram(initials[next % initials.size()], kLoopback,
                                                      victim->port());
        if (!QCoro::waitFor(echoed(stream))) {
            state.SkipWithError("honest connection ended");
            break;
        }
        // Replies nobody reads would only fill the sockets' buffers.
        for (auto& port : ports)
            while (port->hasPendingDatagrams())
                port->readDatagram(nullptr, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
    state.counters["rss_growth_kb"] = double(residentKb() - before);
}
BENCHMARK(BM_HandshakeFlood)->Unit(benchmark::kMillisecond);

} // namespace
