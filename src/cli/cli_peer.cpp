/*
 * Runs peer-to-peer checks over the shared PeerHub. Listen prints the endpoint's own address and
 * echoes what arrives. Send dials the talk protocol and delivers one line. Ping measures round
 * trips of small datagrams over a phone connection. Each command schedules its coroutine flow with
 * later() and then runs the Qt event loop. The flow binds the hub with the install's seed, waits
 * for a relay, does its work, releases the hub and ends the loop with QCoreApplication::exit and
 * an exit code. Listen never exits by itself.
 */
#include "cli/cli_command.h"
#include "cli/file_handset.h"
#include "cli/install_seed.h"
#include "cli/relay_wait.h"

#include "net/peer_hub_io.h"
#include "net/quic_error.h"
#include "phone/z_base32.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <chrono>

namespace {

// Every ping packet has this fixed size. The recorder ignores datagrams of any other size.
constexpr int kPacketBytes = 163;
// The time between two ping packets, and also the polling step while waiting for echoes.
constexpr std::chrono::milliseconds kPacketGap(20);
// How long ping waits for the last echoes after its last packet.
constexpr std::chrono::milliseconds kEchoGrace(1000);

void printJson(const Json& value) {
    out(toQ(dumpJson(value)));
}

// One JSON line for a received text line, tagged with the sending peer and the protocol it came
// on.
Json receivedLine(const QString& peer, const QByteArray& alpn, const QString& line) {
    Json value = Json::object();
    value["peer"] = toStd(peer);
    value["alpn"] = alpn.toStdString();
    value["line"] = toStd(line);
    return value;
}

Json ownAddress(const PeerHub& hub) {
    Json value = Json::object();
    value["endpoint"] = toStd(hub.ownEndpointId.value_or(QString()));
    value["addr"] = toStd(hub.ownAddress.value_or(QString()));
    return value;
}

// Uses the steady clock, so values only mean something against other readings in this process. The
// echoed timestamp is compared with this same clock.
qint64 nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A voice-sized packet carrying its sequence number and send time.
QByteArray pingPacket(quint32 seq) {
    // Layout: bytes 0–3 hold the sequence number and bytes 4–11 the send time in microseconds,
    // both big-endian. The remaining bytes are filler.
    QByteArray packet(kPacketBytes, '\x7f');
    qToBigEndian(seq, packet.data());
    qToBigEndian(qint64(nowUs()), packet.data() + 4);
    return packet;
}

// Takes the values by copy because it sorts them. The index is min(n−1, p·n), truncated. For
// example, with 50 values p=0.5 picks index 25, and p=0.99 gives 49.5, capped to index 49, the
// largest value.
qint64 percentile(std::vector<qint64> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = size_t(std::min<double>(double(values.size() - 1), p * double(values.size())));
    return values[at];
}

// Round trips of echoed ping packets, by the path the connection used when
// each echo came back.
struct PingRecord {
    // The phone connection's current path. The path handler updates it as the path changes.
    bool relayed = false;
    // Every round trip. viaRelay and direct split the same values by the path in use when each
    // echo arrived.
    std::vector<qint64> all;
    std::vector<qint64> viaRelay;
    std::vector<qint64> direct;
};

Json rttSummary(const std::vector<qint64>& rtts) {
    Json value = Json::object();
    value["received"] = rtts.size();
    value["rttMedianUs"] = percentile(rtts, 0.5);
    value["rttP99Us"] = percentile(rtts, 0.99);
    return value;
}

// The top-level fields cover all echoes. "path" is the path at the end of the run. The relay and
// direct parts summarise each path on its own.
Json pingResult(int sent, qint64 connectUs, const PingRecord& record) {
    Json value = Json::object();
    value["sent"] = sent;
    value["received"] = record.all.size();
    value["rttMedianUs"] = percentile(record.all, 0.5);
    value["rttP99Us"] = percentile(record.all, 0.99);
    value["connectUs"] = connectUs;
    value["path"] = record.relayed ? "relay" : "direct";
    value["relay"] = rttSummary(record.viaRelay);
    value["direct"] = rttSummary(record.direct);
    return value;
}

Json pathLine(const QString& peer, const QByteArray& alpn, bool relayed) {
    Json value = Json::object();
    value["peer"] = toStd(peer);
    value["alpn"] = alpn.toStdString();
    value["path"] = relayed ? "relay" : "direct";
    return value;
}

// Prints every talk and phone line and each connection's path (when it opens
// and whenever it moves), and sends every datagram back.
void setEchoHandlers(PeerHub* hub) {
    hub->hearTalk([](const QString& peer, const QString& line) {
        printJson(receivedLine(peer, PeerHub::talkAlpn, line));
    });
    hub->pathHandler = [](const QString& peer, const QByteArray& alpn, bool relayed) {
        printJson(pathLine(peer, alpn, relayed));
    };
    hub->phoneLineHandler = [](const QString& peer, const QString& line) {
        printJson(receivedLine(peer, PeerHub::phoneAlpn, line));
    };
    // Sending each datagram back unchanged is what lets a listening peer answer a ping.
    hub->audioHandler = [hub](const QString& peer, const QByteArray& bytes) {
        hub->sendPhoneAudio(peer, bytes);
    };
}

// Records the round trip of every echoed ping packet, and the path in use.
void setRttRecorder(PeerHub* hub, PingRecord* record) {
    // Replaces any earlier audio and path handlers. Only echoes are recorded, not forwarded.
    hub->audioHandler = [record](const QString&, const QByteArray& bytes) {
        if (bytes.size() != kPacketBytes)
            return;
        // The round trip is now minus the send time the packet carried. The time was written by
        // this process, so both readings use the same clock.
        const qint64 rtt = nowUs() - qFromBigEndian<qint64>(bytes.constData() + 4);
        record->all.push_back(rtt);
        (record->relayed ? record->viaRelay : record->direct).push_back(rtt);
    };
    hub->pathHandler = [record](const QString&, const QByteArray& alpn, bool relayed) {
        // Only path changes of the phone connection matter, since the pings travel on it.
        if (alpn == PeerHub::phoneAlpn)
            record->relayed = relayed;
    };
}

QCoro::Task<bool> bindHub(PeerHub* hub) {
    try {
        // Binding failures arrive as exceptions. They are printed and become false, so each flow
        // can exit with 1.
        co_await hub->acquire(installSeed());
    } catch (const std::exception& e) {
        err(QString::fromLatin1("cannot bind: ") + QString::fromStdString(e.what()));
        co_return false;
    }
    // Does not return until the endpoint has its relay.
    co_await awaitRelay(hub->endpoint.get());
    co_return true;
}

// Runs a flow from the event loop, so that an exit() it calls before its first
// wait is not lost ahead of exec().
void later(std::function<void()> flow) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(flow));
}

QCoro::Task<> listenFlow(PeerHub* hub) {
    // Handlers are set before binding so that nothing that arrives right after the bind goes
    // unhandled.
    setEchoHandlers(hub);
    const bool bound = co_await bindHub(hub);
    if (!bound) {
        QCoreApplication::exit(1);
        co_return;
    }
    // After printing, the flow ends but the event loop keeps running, so the listener stays up
    // until it is stopped.
    printJson(ownAddress(*hub));
}

QCoro::Task<> sendFlow(PeerHub* hub, NodeAddr addr, QString line) {
    const bool bound = co_await bindHub(hub);
    if (!bound) {
        QCoreApplication::exit(1);
        co_return;
    }
    int code = 0;
    try {
        auto connection = co_await hub->endpoint->dial(addr, PeerHub::talkAlpn);
        auto stream = connection->openStream();
        // The peer's side reads lines, so the newline ends the sent line.
        stream->write((line + QLatin1Char('\n')).toUtf8());
        // A stream that does not drain counts as a failed send. It goes to the same handler as
        // dial errors.
        const bool delivered = co_await stream->drained();
        if (!delivered)
            throw QuicError("line not delivered");
    } catch (const std::exception& e) {
        err(QString::fromLatin1("send failed: ") + QString::fromStdString(e.what()));
        code = 1;
    }
    // The hub is released on both success and failure before the loop ends.
    co_await hub->release();
    QCoreApplication::exit(code);
}

QCoro::Task<> pingFlow(PeerHub* hub, QString addrText, int count) {
    const bool bound = co_await bindHub(hub);
    if (!bound) {
        QCoreApplication::exit(1);
        co_return;
    }
    // The peer's key is its address's public key in z-base-32. peerPing has already checked that
    // the text parses.
    const QString peer = z32Encode(NodeAddr::fromText(addrText)->publicKey);
    PingRecord record;
    setRttRecorder(hub, &record);
    int code = 0;
    try {
        // connectUs covers only connectPhone, not the earlier bind and relay wait.
        const qint64 start = nowUs();
        co_await hub->connectPhone(peer, addrText);
        const qint64 connectUs = nowUs() - start;
        // Starts from the connection's path as it opened. The path handler then tracks any later
        // changes.
        record.relayed = hub->phoneConnections.at(peer)->relayed();
        // Sends count packets kPacketGap apart. The default of 50 takes about one second.
        for (int seq = 0; seq < count; ++seq) {
            hub->sendPhoneAudio(peer, pingPacket(quint32(seq)));
            co_await QCoro::sleepFor(kPacketGap);
        }
        // Waits for the missing echoes in kPacketGap steps, at most kEchoGrace in total. With 1000
        // ms and 20 ms steps that is at most 50 checks.
        for (auto waited = std::chrono::milliseconds(0);
             int(record.all.size()) < count && waited < kEchoGrace; waited += kPacketGap)
            co_await QCoro::sleepFor(kPacketGap);
        printJson(pingResult(count, connectUs, record));
    } catch (const std::exception& e) {
        err(QString::fromLatin1("ping failed: ") + QString::fromStdString(e.what()));
        code = 1;
    }
    // The handlers hold a pointer to `record`, a local of this coroutine. They are cleared before
    // the connection is dropped, so no late echo writes into it.
    hub->audioHandler = {};
    hub->pathHandler = {};
    hub->dropPhone(peer);
    co_await hub->release();
    QCoreApplication::exit(code);
}

void printCall(const CallRecord& record) {
    printJson(record.toJson());
}

// Opens the handset's line on the hub (its link takes over the phone lines and
// datagrams) and prints the own address.
QCoro::Task<> answerFlow(PeerHub* hub, Handset* handset) {
    setEchoHandlers(hub);
    // The handset opens the line with the install's seed. Its link then takes over the hub's phone
    // lines and datagrams, replacing the echo handlers for those.
    co_await handset->openLine(QString(), installSeed());
    if (handset->wire() != Wire::up) {
        err(QString::fromLatin1("cannot bind the peer endpoint"));
        QCoreApplication::exit(1);
        co_return;
    }
    // Like bindHub, the address is printed only once a relay is available.
    co_await awaitRelay(hub->endpoint.get());
    printJson(ownAddress(*hub));
}

void answerEveryCall(Handset* handset) {
    // Together with the handler below, every incoming call is accepted without a prompt.
    handset->setAnswering(true);
    // Queued: the handset finishes its own step before it is answered.
    QObject::connect(
        handset, &Handset::changed, handset,
        [handset] {
            // Checks the phase on every change signal and accepts only while ringing.
            if (handset->phase() == CallPhase::ringing)
                handset->accept();
        },
        Qt::QueuedConnection);
}

int peerListen(const QStringList& given) {
    QStringList args = given;
    // --answer is a flag. With it, takeCallFiles must find the play and record files among the
    // remaining words.
    const bool answer = args.removeAll(QStringLiteral("--answer")) > 0;
    const auto files = answer ? takeCallFiles(args) : std::nullopt;
    // Words left over, or --answer without its files, are usage errors.
    if (!args.isEmpty() || (answer && !files)) {
        err(QStringLiteral(
            "usage: mivo-cli peer listen [--answer --play IN.wav --record OUT.wav]"));
        return 2;
    }
    if (!answer) {
        later([] { listenFlow(&PeerHub::instance()); });
        return QCoreApplication::exec();
    }
    // The handset prints each call record as JSON through printCall.
    const auto handset = fileHandset(*files, printCall);
    answerEveryCall(handset.get());
    // The lambda captures `handset` by reference. That is sound only because exec() blocks here,
    // so the handset outlives every use in the loop.
    later([&handset] { answerFlow(&PeerHub::instance(), handset.get()); });
    return QCoreApplication::exec();
}

int peerSend(const QStringList& args) {
    // Needs exactly an address and a line. An address text that does not parse is a usage error.
    const auto addr = args.size() == 2 ? NodeAddr::fromText(args[0]) : std::nullopt;
    if (!addr) {
        err(QStringLiteral("usage: mivo-cli peer send ADDR_TEXT LINE"));
        return 2;
    }
    later([addr, line = args[1]] { sendFlow(&PeerHub::instance(), *addr, line); });
    return QCoreApplication::exec();
}

int peerPing(const QStringList& args) {
    bool countOk = true;
    // Without --count, 50 packets are sent.
    int count = 50;
    if (args.size() == 3 && args[1] == QLatin1String("--count"))
        count = args[2].toInt(&countOk);
    // Takes either the address alone or the address followed by --count N, with N at least 1.
    if ((args.size() != 1 && args.size() != 3) || !countOk || count < 1 ||
        !NodeAddr::fromText(args[0])) {
        err(QStringLiteral("usage: mivo-cli peer ping ADDR_TEXT [--count N]"));
        return 2;
    }
    later([addrText = args[0], count] { pingFlow(&PeerHub::instance(), addrText, count); });
    return QCoreApplication::exec();
}

const bool registered =
    registerCommand({{QStringLiteral("peer"), QStringLiteral("listen")},
                     QStringLiteral("peer listen [--answer --play IN.wav --record OUT.wav]"),
                     peerListen}) &&
    registerCommand({{QStringLiteral("peer"), QStringLiteral("send")},
                     QStringLiteral("peer send ADDR_TEXT LINE"),
                     peerSend}) &&
    registerCommand({{QStringLiteral("peer"), QStringLiteral("ping")},
                     QStringLiteral("peer ping ADDR_TEXT [--count N]"),
                     peerPing});

} // namespace
