/*
 * Measures the relay from outside, through real service and client processes. One benchmark counts
 * the service's CPU time per relayed packet over loopback WebSockets; the other runs the
 * command-line client in a namespace lab to time call setup and round trips over relayed and
 * direct paths. Programs are found by name in the benchmark binary's own directory. Both
 * benchmarks wait through spin, which pumps the event loop on this thread until a condition holds,
 * so socket and process signals are delivered while they wait. Each Link answers the relay's
 * challenge itself and counts as usable only once the relay says ready.
 */
#include "identity/device_key.h"
#include "model/json_read.h"
#include "net/net_lab.h"
#include "net/relay_wire.h"
#include "support/test_cert.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Resolves a sibling program in the directory of the running benchmark binary, so the benchmarks
// run the builds made alongside them.
QString besideMe(const char* program) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(program);
}

// Pumps the event loop, waiting at most 5 ms per round for new events, until done() is true. It
// returns false once guardMs passes first, and each caller chooses whether to skip or carry on
// with partial results.
bool spin(const std::function<bool()>& done, int guardMs = 30000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// CPU time (user and system) a process has used, in microseconds.
double cpuUs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable stat file gives 0 microseconds.
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields are read after the last ')' because the command name in parentheses may itself hold
    // spaces. The text after ") " starts at the state field, so indexes 11 and 12 are user and
    // system time in clock ticks. At 100 ticks a second, 250 ticks give 2,500,000 µs.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1e6 / double(sysconf(_SC_CLK_TCK));
}

// A proven link to the relay, counting the packets that reach it.
struct Link {
    DeviceKey key = DeviceKey::generate();
    QWebSocket socket;
    bool ready = false;
    int got = 0;

    // Handlers are connected before open, so the relay's first challenge can't arrive unseen. The
    // handshake is challenge, then a prove message that signs relay::proofMessage over the
    // challenge and this link's encoded public key, then ready. Text that is not JSON, or has
    // another type, leaves the link as it is.
    explicit Link(const QString& baseUrl) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const Json message = parseJson(text).value_or(Json());
            const QString type = jread::textOr(message, "type", QString());
            if (type == QLatin1String("challenge")) {
                const QString challenge = jread::textOr(message, "challenge", QString());
                Json prove = Json::object();
                prove["type"] = "prove";
                prove["key"] = toStd(key.publicKeyEncoded());
                prove["signature"] = toStd(
                    encodeKey(key.sign(relay::proofMessage(challenge, key.publicKeyEncoded()))));
                socket.sendTextMessage(dumpJsonText(prove));
            } else if (type == QLatin1String("ready")) {
                ready = true;
            }
        });
        // Every binary message counts as one packet received, whatever its contents.
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray&) { ++got; });
        socket.open(relay::urlFor(baseUrl));
    }
};

// The service's CPU time per 1,000 packets it relays: eight links each send a
// burst (within their budget) of voice-sized packets to a ninth.
void BM_RelayServiceCpuPer1000Packets(benchmark::State& state) {
    QTemporaryDir dir;
    QProcess service;
    service.start(besideMe("mivo-service"),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                   QStringLiteral("--db"), dir.filePath(QStringLiteral("service.db"))});
    QByteArray seen;
    // Reads standard output until a whole line has arrived or 30 s pass with nothing new. The
    // service was asked for port 0, so the chosen port is taken from the first ":digits" in that
    // output.
    while (!seen.contains('\n') && service.waitForReadyRead(30000))
        seen += service.readAllStandardOutput();
    const auto port =
        QRegularExpression(QStringLiteral(":(\\d+)")).match(QString::fromUtf8(seen)).captured(1);
    if (port.isEmpty()) {
        state.SkipWithError("mivo-service did not start");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:") + port;
    constexpr int kSenders = 8;
    constexpr int kBurst = 800;
    const QByteArray packet(163 + 40, 'v');
    double totalCpu = 0;
    double totalPackets = 0;
    for (auto _ : state) {
        // Building the nine links and their handshakes is kept out of the timing; each iteration
        // makes fresh links with fresh keys.
        state.PauseTiming();
        Link sink(base);
        std::vector<std::unique_ptr<Link>> senders;
        for (int i = 0; i < kSenders; ++i)
            senders.push_back(std::make_unique<Link>(base));
        const bool up = spin([&] {
            return sink.ready && std::all_of(senders.begin(), senders.end(),
                                             [](const auto& s) { return s->ready; });
        });
        if (!up) {
            state.SkipWithError("relay links did not come up");
            return;
        }
        // The service's CPU is sampled only after every link is ready, so handshake work is not
        // counted.
        const double before = cpuUs(service.processId());
        state.ResumeTiming();
        // Sends are interleaved, one packet per sender per round, all framed for the sink's public
        // key, so the relay has eight senders at once rather than one after another.
        for (int n = 0; n < kBurst; ++n)
            for (const auto& sender : senders)
                sender->socket.sendBinaryMessage(relay::frame(sink.key.publicKey, packet));
        // Waits for 8 × 800 = 6,400 packets. The wait's result is not checked, so the count added
        // below is what actually arrived.
        spin([&] { return sink.got >= kSenders * kBurst; });
        state.PauseTiming();
        totalCpu += cpuUs(service.processId()) - before;
        totalPackets += sink.got;
        state.ResumeTiming();
    }
    // For example, 12,800 µs of service CPU over 32,000 packets gives 400 µs per 1,000 packets.
    state.counters["service_cpu_us_per_1000_packets"] = totalCpu / totalPackets * 1000;
    service.kill();
    service.waitForFinished();
}
BENCHMARK(BM_RelayServiceCpuPer1000Packets)->Unit(benchmark::kMillisecond)->Iterations(5);

// Call setup and datagram round trips between two hosts behind their own NAT,
// in a lab of network namespaces (root only): `peer ping` from host b to host
// a, first with UDP blocked (relay only), then with UDP open (relay, then the
// punched direct path), then once more at once with a third key.
void BM_LabPeerPaths(benchmark::State& state) {
    QString why;
    // When no lab can be built, make fills why with the reason, and that reason becomes the skip
    // message.
    auto lab = NetLab::make(why);
    if (!lab) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    // The test certificate names the service's lab address, so clients on the hosts can verify the
    // TLS connection to it.
    const TestCert cert = writeTestCert(dir.path(), {QString::fromLatin1(NetLab::kServiceIp)});
    QProcess service;
    lab->start(service, NetLab::Node::service, besideMe("mivo-service"),
               {QStringLiteral("--listen"), QStringLiteral("203.0.113.1:8443"),
                QStringLiteral("--db"), dir.filePath(QStringLiteral("service.db")),
                QStringLiteral("--tls-cert"), cert.certFile, QStringLiteral("--tls-key"),
                cert.keyFile});
    service.waitForReadyRead(30000);
    // Starts the client on a lab host with its own home directory, pointed at the service over TLS
    // and trusting the test certificate as its CA file.
    const auto cli = [&](QProcess& process, NetLab::Node host, const QString& home,
                         const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIVO_HOME"), home);
        env.insert(QStringLiteral("MIVO_API"), QStringLiteral("https://203.0.113.1:8443"));
        env.insert(QStringLiteral("MIVO_CA_FILE"), cert.certFile);
        process.setProcessEnvironment(env);
        lab->start(process, host, besideMe("mivo-cli"), args);
    };
    QProcess listener;
    cli(listener, NetLab::Node::hostA, dir.filePath(QStringLiteral("a")),
        {QStringLiteral("peer"), QStringLiteral("listen")});
    // The listener's first output line is JSON carrying the address that every pinger dials.
    spin([&] { return listener.canReadLine(); });
    const QString addr = jread::textOr(
        parseJson(QString::fromUtf8(listener.readLine())).value_or(Json()), "addr", QString());
    // Each ping has a key of its own: the listener keeps a peer's earlier call
    // connection until a new one brings a stream, and a ping brings none.
    int pings = 0;
    const auto ping = [&](int count) {
        QProcess pinger;
        cli(pinger, NetLab::Node::hostB, dir.filePath(QStringLiteral("b%1").arg(++pings)),
            {QStringLiteral("peer"), QStringLiteral("ping"), addr, QStringLiteral("--count"),
             QString::number(count)});
        // Waits up to 120 s for the pinger to exit, then reads all of its output as one JSON
        // object, or an empty Json when it isn't one.
        spin([&] { return pinger.state() == QProcess::NotRunning; }, 120000);
        return parseJson(QString::fromUtf8(pinger.readAllStandardOutput())).value_or(Json());
    };
    // Reads a microsecond count from the top level (null path) or from a named member and turns it
    // into milliseconds; a missing member gives 0. For example, connectUs 45,300 reads as 45.3.
    const auto ms = [](const Json& value, const char* path, const char* key) {
        const Json* part = path ? jread::member(value, path) : &value;
        return part ? jread::numberOr(*part, key, 0) / 1000 : 0;
    };
    for (auto _ : state) {
        // Order matters: the first ping runs with UDP blocked so only the relay can carry it, and
        // the next two run after UDP is opened again.
        lab->blockUdp(true);
        const Json relayed = ping(100);
        lab->blockUdp(false);
        const Json punched = ping(400);
        const Json again = ping(100);
        state.counters["relay_setup_ms"] = ms(relayed, nullptr, "connectUs");
        state.counters["relay_rtt_ms"] = ms(relayed, "relay", "rttMedianUs");
        state.counters["punch_first_setup_ms"] = ms(punched, nullptr, "connectUs");
        state.counters["punched_rtt_ms"] = ms(punched, "direct", "rttMedianUs");
        const Json* direct = jread::member(punched, "direct");
        state.counters["punched_direct_echoes"] =
            direct ? jread::numberOr(*direct, "received", 0) : 0;
        state.counters["warm_setup_ms"] = ms(again, nullptr, "connectUs");
        state.counters["warm_direct_rtt_ms"] = ms(again, "direct", "rttMedianUs");
        // Stored as 1 when the third ping reports the direct path, else 0.
        state.counters["warm_path_direct"] =
            jread::textOr(again, "path", QString()) == QLatin1String("direct");
    }
    listener.kill();
    listener.waitForFinished();
    service.kill();
    service.waitForFinished();
}
BENCHMARK(BM_LabPeerPaths)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
