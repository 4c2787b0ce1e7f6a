/*
 * Measures the HTTP and WebSocket service running as a separate process on loopback: throughput of
 * a public read and of signed-in ledger writes, and how long one chat line takes to reach every
 * member of a room. ServiceRun starts the program on a free port with a temporary database, and
 * leaves base empty when no port was printed, which each benchmark turns into a skip. runRequests
 * drives all HTTP load. It keeps a fixed number of requests open by starting the next one from
 * each finished reply, inside a local event loop that returns only when every reply is in.
 */
#include "identity/device_key.h"
#include "model/json_read.h"
#include "model/json_text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

// A release mivo-service on a free port of 127.0.0.1, with its own database.
class ServiceRun {
public:
    // Reads standard output until a whole line or 30 s of silence, takes the port from the first
    // ":digits" in it, and otherwise leaves base empty. Any extra arguments go after the listen
    // and database options.
    explicit ServiceRun(const QStringList& extra = {}) {
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mivo-service"),
                       QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                   QStringLiteral("--db"), dir_.filePath(QStringLiteral("s.db"))} +
                           extra);
        QByteArray seen;
        while (!seen.contains('\n') && process_.waitForReadyRead(30000))
            seen += process_.readAllStandardOutput();
        const QString port = QRegularExpression(QStringLiteral(":(\\d+)"))
                                 .match(QString::fromUtf8(seen))
                                 .captured(1);
        if (!port.isEmpty())
            base = QStringLiteral("127.0.0.1:") + port;
    }
    // The process is killed and reaped here, before the members are destroyed and the temporary
    // database directory is removed.
    ~ServiceRun() {
        process_.kill();
        process_.waitForFinished();
    }

    QString base;

private:
    QTemporaryDir dir_;
    QProcess process_;
};

// The bearer header is added only for a non-empty token.
QNetworkRequest jsonRequest(const QString& url, const QString& token = QString()) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("content-type", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    return request;
}

// Sends `total` requests, `inFlight` at a time; the number answered 200.
int runRequests(int total, int inFlight, const std::function<QNetworkReply*(int)>& make) {
    // Expects total to be at least one, since only a finished reply quits the loop. next starts
    // one request while any are left. Each finished reply counts a 200, schedules its own deletion
    // and starts the next, so no more than inFlight are open. With total 2000 and inFlight 6, six
    // start at once and the 2000th finish quits.
    int started = 0;
    int done = 0;
    int ok = 0;
    QEventLoop loop;
    std::function<void()> next = [&]() {
        if (started >= total)
            return;
        QNetworkReply* reply = make(started++);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply]() {
            ok += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            reply->deleteLater();
            if (++done == total)
                loop.quit();
            else
                next();
        });
    };
    for (int i = 0; i < inFlight; ++i)
        next();
    // The references the handlers capture stay valid because exec returns only after the last
    // reply.
    loop.exec();
    return ok;
}

// Sends one JSON post and returns the parsed reply body, or an empty Json when the body is not
// JSON. Its own finished handler is connected before runRequests connects its handler, so the body
// is read before the reply is scheduled for deletion.
Json postNow(QNetworkAccessManager& network, const QString& url, const Json& body) {
    Json answer;
    runRequests(1, 1, [&](int) {
        QNetworkReply* reply =
            network.post(jsonRequest(url), QByteArray::fromStdString(dumpJson(body)));
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [&, reply]() { answer = parseJson(reply->readAll()).value_or(Json()); });
        return reply;
    });
    return answer;
}

// Each iteration sends 2,000 requests, six open at a time.
constexpr int kRequests = 2000;
constexpr int kInFlight = 6;

} // namespace

// Requests per second the service answers for the rate card, six at a time.
void BM_ServiceCardRequests(benchmark::State& state) {
    ServiceRun service;
    if (service.base.isEmpty()) {
        state.SkipWithError("mivo-service did not start");
        return;
    }
    QNetworkAccessManager network;
    const QUrl url(QStringLiteral("http://") + service.base + QStringLiteral("/v1/card"));
    int answered = 0;
    // Only 200 answers count. With kIsRate the total is divided by the run's real time, so 6,000
    // answers over 2 s report 3,000 per second.
    for (auto _ : state)
        answered += runRequests(kRequests, kInFlight,
                                [&](int) { return network.get(QNetworkRequest(url)); });
    state.counters["requests_per_s"] = benchmark::Counter(answered, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServiceCardRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Requests per second for signed-in ledger posts, each a new line of the chain.
void BM_ServiceLedgerPosts(benchmark::State& state) {
    ServiceRun service;
    if (service.base.isEmpty()) {
        state.SkipWithError("mivo-service did not start");
        return;
    }
    QNetworkAccessManager network;
    const QString base = QStringLiteral("http://") + service.base;
    const DeviceKey key = DeviceKey::generate();
    Json ask = Json::object();
    ask["publicKey"] = toStd(key.publicKeyEncoded());
    // Signs in by key: the challenge step returns a challenge, and the finish step takes it back
    // signed with signProof and returns the bearer token that every post uses.
    const QString challenge =
        jread::textOr(postNow(network, base + QStringLiteral("/v1/auth/key/challenge"), ask),
                      "challenge", QString());
    Json finish = ask;
    finish["challenge"] = toStd(challenge);
    finish["signature"] = toStd(key.signProof(challenge, QString()));
    finish["name"] = "";
    const QString token = jread::textOr(
        postNow(network, base + QStringLiteral("/v1/auth/key/finish"), finish), "token", QString());
    const std::string from = toStd(keyAccountId(key.publicKey));
    // posted keeps counting across iterations, so every line has a distinct id: o_0 through o_5999
    // over three iterations.
    int posted = 0;
    int answered = 0;
    for (auto _ : state)
        answered += runRequests(kRequests, kInFlight, [&](int) {
            Json line = Json::object();
            line["id"] = "o_" + std::to_string(posted++);
            line["kind"] = "ride";
            line["from"] = from;
            line["to"] = "driver";
            line["cents"] = 455;
            line["feeCents"] = 23;
            line["tipCents"] = 0;
            line["memo"] = "";
            return network.post(jsonRequest(base + QStringLiteral("/v1/ledger"), token),
                                QByteArray::fromStdString(dumpJson(line)));
        });
    // Every post must answer 200; otherwise the run is reported as an error.
    if (answered != int(state.iterations()) * kRequests)
        state.SkipWithError("some ledger posts failed");
    state.counters["requests_per_s"] = benchmark::Counter(answered, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServiceLedgerPosts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Time from one say to its entry reaching every member of a room of 100 and
// of 1,000 members; "fill_s" is how long the room took to fill, every member
// joined and welcomed. Apart, each member is alone within its radius and the
// others hear nothing of its join; together, all stand in one place of a room
// where names show, so every join is told to every member already there.
void BM_RoomFanOut(benchmark::State& state) {
    const int kMembers = int(state.range(0));
    const bool together = state.range(1) != 0;
    // Raises the soft open-file limit to the hard one, because this process holds one socket per
    // member (up to 1,000), and the service is allowed 4,096 connections.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    ServiceRun service({QStringLiteral("--max-connections"), QStringLiteral("4096")});
    if (service.base.isEmpty()) {
        state.SkipWithError("mivo-service did not start");
        return;
    }
    QElapsedTimer filling;
    filling.start();
    std::vector<std::unique_ptr<QWebSocket>> members;
    int welcomed = 0;
    int entries = 0;
    for (int i = 0; i < kMembers; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QWebSocket* raw = socket.get();
        // Captures i and together by value because the handler runs after this loop has moved on.
        // Guest ids all have eight digits. Apart, member i stands at latitude -80 + 0.1·i, so
        // member 999 is at 19.9.
        QObject::connect(raw, &QWebSocket::connected, raw, [raw, i, together]() {
            Json join = Json::object();
            join["type"] = "join";
            join["room"] = together ? "shop_bench" : "front";
            join["guest"] = "g" + std::to_string(10000000 + i);
            join["name"] = "Guest";
            join["face"] = "anon";
            join["lat"] = together ? 11.5564 : -80.0 + i * 0.1;
            join["lng"] = 104.9;
            join["radius"] = 1;
            raw->sendTextMessage(dumpJsonText(join));
        });
        // Either a message starting with a log object or one of type welcome counts as a member's
        // welcome. Entry messages are counted across all sockets together, so the wait below needs
        // kMembers of them in all.
        QObject::connect(raw, &QWebSocket::textMessageReceived, raw, [&](const QString& text) {
            if (text.startsWith(QLatin1String("{\"log\"")) ||
                text.contains(QLatin1String("\"type\":\"welcome\"")))
                ++welcomed;
            else if (text.contains(QLatin1String("\"type\":\"entry\"")))
                ++entries;
        });
        raw->open(QUrl(QStringLiteral("ws://") + service.base + QStringLiteral("/v1/room")));
        members.push_back(std::move(socket));
    }
    // Waits up to 300 s and checks done once more after the guard, so a condition met in the last
    // round still counts.
    const auto spin = [](const std::function<bool()>& done) {
        QDeadlineTimer guard(300000);
        while (!done() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return done();
    };
    if (!spin([&] { return welcomed == kMembers; })) {
        const std::string error = std::to_string(welcomed) + " of the members joined";
        state.SkipWithError(error.c_str());
        return;
    }
    // Fill time runs from the first socket's creation, so it includes connecting as well as
    // joining.
    state.counters["fill_s"] = double(filling.elapsed()) / 1000;
    int said = 0;
    for (auto _ : state) {
        // Each iteration resets the count, and the sayer rotates through the members: with 100
        // members, 20 iterations have members 0 to 19 say once each. said also keeps each text and
        // id distinct.
        entries = 0;
        Json say = Json::object();
        say["type"] = "say";
        say["text"] = "fan out " + std::to_string(said);
        say["id"] = std::to_string(said);
        members[size_t(said++ % kMembers)]->sendTextMessage(dumpJsonText(say));
        if (!spin([&] { return entries == kMembers; })) {
            state.SkipWithError("the entry did not reach every member");
            return;
        }
    }
}
BENCHMARK(BM_RoomFanOut)
    ->ArgNames({"members", "together"})
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
