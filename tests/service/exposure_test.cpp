/*
 * Starts the service as a separate process and checks how it holds up under faults and heavy or
 * malformed traffic. The tests cover database errors, sign-in limits per client, session expiry
 * and revocation, file permissions and log contents, other routes answering while passwords hash,
 * and limits on request size, headers, slowness and connections per client. Helpers edit the
 * SQLite file under the running service, build key sign-ins that fail, read peak memory from
 * /proc, and speak raw HTTP over sockets. Each test starts its own ServiceProcess, so limits and
 * counters do not carry between tests.
 */
#include "service/service_fixture.h"

#include "identity/device_key.h"
#include "model/json_read.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Changes the service's database behind its back, as a fault or an old clock would.
void alterDatabase(const QString& path, const char* sql) {
    // Opens the same file the service uses. The five-second busy timeout makes the statement wait
    // out the service's locks instead of failing at once with SQLITE_BUSY.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A key sign-in that fails cheaply: a real key with a challenge never issued.
Json failedKeyFinish(const DeviceKey& key) {
    // The key is real, so the request gets past key parsing. The challenge was never issued, so
    // the answer is challenge_invalid unless a rate limit answers first.
    Json body = Json::object();
    body["publicKey"] = toStd(key.publicKeyEncoded());
    body["challenge"] = "never-issued";
    body["signature"] = "AAAA";
    return body;
}

QString keyFinishFor(const ServiceProcess& service, const QByteArray& client,
                     const DeviceKey& key) {
    // Keeps only the error code of the reply. client is passed to postFor as the address chain a
    // proxy would report.
    return service.postFor(client, QStringLiteral("/v1/auth/key/finish"), failedKeyFinish(key))
        .error();
}

} // namespace

TEST(ServiceExposure, DatabaseFaultsAnswer500AndTheServiceLivesOn) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const QString token = toQ(service.signInWithNewKey()["token"].get<std::string>());
    // With the sessions table gone, every token lookup fails. Routes that need a token, logout
    // included, answer 500 with failed, while /v1/card, which needs none, shows the process still
    // serving.
    alterDatabase(service.dbPath(), "DROP TABLE sessions");
    for (const char* path : {"/v1/driver/status", "/v1/phone/find?q=x"}) {
        const HttpReply reply = service.get(QString::fromLatin1(path), token);
        EXPECT_EQ(reply.status, 500) << path;
        EXPECT_EQ(reply.error(), QStringLiteral("failed")) << path;
    }
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/logout"), Json::object(), token).status, 500);
    EXPECT_EQ(service.get(QStringLiteral("/v1/card")).status, 200);
}

TEST(ServiceExposure, SignInLimitsCountEachClientBehindATrustedProxy) {
    ServiceProcess proxied({QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(proxied.started());
    const DeviceKey victim = DeviceKey::generate();
    // One client guessing at one account is stopped there, not the account's owner.
    for (int i = 0; i < 5; ++i)
        keyFinishFor(proxied, "203.0.113.7", victim);
    // Five failures by one client against one key make the sixth rate_limited. Another client with
    // that same key still reaches the challenge check, so this count is kept per client and
    // account.
    EXPECT_EQ(keyFinishFor(proxied, "203.0.113.7", victim), QStringLiteral("rate_limited"));
    EXPECT_EQ(keyFinishFor(proxied, "203.0.113.8", victim), QStringLiteral("challenge_invalid"));
    // One client failing everywhere is stopped everywhere; others are not. The
    // proxy appends the address it saw, so what the client wrote before it is ignored.
    for (int i = 0; i < 15; ++i)
        keyFinishFor(proxied, "198.18.0.9, 203.0.113.7", DeviceKey::generate());
    // That client's earlier failures plus fifteen more across fresh keys exhaust its overall
    // allowance. Only the last header entry is counted, so this request is limited whatever comes
    // before it, while a third client still gets through.
    EXPECT_EQ(keyFinishFor(proxied, "203.0.113.8, 203.0.113.7", DeviceKey::generate()),
              QStringLiteral("rate_limited"));
    EXPECT_EQ(keyFinishFor(proxied, "203.0.113.9", DeviceKey::generate()),
              QStringLiteral("challenge_invalid"));

    // Without a trusted proxy the header is the caller's own word, and ignored.
    ServiceProcess direct;
    ASSERT_TRUE(direct.started());
    // Without the proxy option every request counts against the socket's own peer, so twenty
    // failures with different headers leave the twenty-first limited.
    for (int i = 0; i < 20; ++i)
        keyFinishFor(direct, "203.0.113." + QByteArray::number(i), DeviceKey::generate());
    EXPECT_EQ(keyFinishFor(direct, "203.0.113.99", DeviceKey::generate()),
              QStringLiteral("rate_limited"));
}

TEST(ServiceExposure, TokensEndWhenIdleOrRevoked) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const Json idle = service.signInWithNewKey();
    const Json revoked = service.signInWithNewKey();
    const Json kept = service.signInWithNewKey();
    const auto status = [&](const Json& who) {
        return service
            .get(QStringLiteral("/v1/driver/status"), toQ(who["token"].get<std::string>()))
            .status;
    };
    // Moves only the idle account's last use back 31 days' worth of seconds, past the idle limit.
    alterDatabase(service.dbPath(),
                  ("UPDATE sessions SET used_at = used_at - 31 * 86400 WHERE account_id = '" +
                   idle["id"].get<std::string>() + "'")
                      .c_str());
    // revoke is expected to report one ended session as the last word of its output and to exit
    // with 1 for an unknown account. The third account's token must keep working.
    const auto [code, out] =
        service.admin({QStringLiteral("revoke"), toQ(revoked["id"].get<std::string>())});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(out.endsWith(QStringLiteral(" 1"))) << qPrintable(out);
    EXPECT_EQ(status(idle), 401);
    EXPECT_EQ(status(revoked), 401);
    EXPECT_EQ(status(kept), 200);
    EXPECT_EQ(service.admin({QStringLiteral("revoke"), QStringLiteral("u_nobody")}).first, 1);
}

TEST(ServiceExposure, FilesAndLogsKeepSecrets) {
    // --dev makes the WhatsApp start reply carry devCode, and the logging rules switch on debug
    // and info output so the secret check covers the most verbose log.
    ServiceProcess service({QStringLiteral("--dev")},
                           {QStringLiteral("QT_LOGGING_RULES=*.debug=true;*.info=true")});
    ASSERT_TRUE(service.started());
    Json email = Json::object();
    email["email"] = "secret@example.com";
    email["password"] = "password-in-the-log";
    const HttpReply made = service.post(QStringLiteral("/v1/auth/email/register"), email);
    const QString token = toQ(made.json["token"].get<std::string>());
    EXPECT_EQ(service.get(QStringLiteral("/v1/driver/status"), token).status, 200);
    Json phone = Json::object();
    phone["phone"] = "+85512345678";
    const QString code = jread::textOr(
        service.post(QStringLiteral("/v1/auth/whatsapp/start"), phone).json, "devCode", QString());
    phone["code"] = toStd(code);
    EXPECT_EQ(service.post(QStringLiteral("/v1/auth/whatsapp/verify"), phone).status, 200);
    // The database must have its -wal and -shm files beside it, and all three must be readable and
    // writable by the owner alone. Qt reports the owner bits as User bits too when the test runs
    // as the file's owner.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QFileInfo file(service.dbPath() + QString::fromLatin1(suffix));
        ASSERT_TRUE(file.exists()) << suffix;
        EXPECT_EQ(file.permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
            << suffix;
    }
    // The token, the password and the one-time code must not appear anywhere in the collected
    // output.
    const QByteArray log = service.stopForLog();
    for (const QString& secret : {token, QStringLiteral("password-in-the-log"), code})
        EXPECT_FALSE(log.contains(secret.toUtf8())) << qPrintable(secret);

    QProcess open;
    open.start(serviceBinary(),
               {QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--dev"),
                QStringLiteral("--db"), service.dbPath()});
    // --dev on all interfaces must be refused with exit code 2 rather than start listening.
    ASSERT_TRUE(open.waitForFinished(30000));
    EXPECT_EQ(open.exitCode(), 2);
}

TEST(ServiceExposure, OtherRoutesAnswerWhileRegistrationsHash) {
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    QNetworkAccessManager network;
    QList<QNetworkReply*> registrations;
    for (int i = 0; i < 4; ++i) {
        QNetworkRequest request(
            QUrl(service.baseUrl() + QStringLiteral("/v1/auth/email/register")));
        request.setRawHeader("content-type", "application/json");
        Json body = Json::object();
        body["email"] = "hash" + std::to_string(i) + "@example.com";
        body["password"] = "long enough";
        registrations.append(network.post(request, QByteArray::fromStdString(dumpJson(body))));
    }
    QNetworkReply* card =
        network.get(QNetworkRequest(QUrl(service.baseUrl() + QStringLiteral("/v1/card"))));
    QEventLoop loop;
    // left counts all five replies. registeredBeforeCard records how many registrations were done
    // when the card arrived, and that must be fewer than four if hashing does not hold up other
    // routes.
    int left = 5;
    int registeredBeforeCard = -1;
    int registered = 0;
    for (QNetworkReply* reply : registrations)
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&]() {
            ++registered;
            if (--left == 0)
                loop.quit();
        });
    QObject::connect(card, &QNetworkReply::finished, &loop, [&]() {
        registeredBeforeCard = registered;
        if (--left == 0)
            loop.quit();
    });
    loop.exec();
    EXPECT_EQ(card->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_LT(registeredBeforeCard, 4);
    for (QNetworkReply* reply : registrations)
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

namespace {

// The most memory the process has held, in KiB.
qint64 peakKib(qint64 pid) {
    // Reads the VmHWM line of /proc/<pid>/status, such as "VmHWM:   20480 kB", and takes the first
    // number after the label. It answers -1 when the file or the line is missing.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

std::unique_ptr<QTcpSocket> connectTo(const ServiceProcess& service) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, service.port());
    // A failed connect is not reported here. Callers see it as an empty answer or a closed state.
    socket->waitForConnected(10000);
    return socket;
}

// Whatever the service answers until it hangs up.
QByteArray answerUntilClosed(QTcpSocket& socket) {
    QByteArray answer = socket.readAll();
    // Keeps reading until the peer closes or 30 seconds pass with no data. The last readAll picks
    // up bytes that arrived with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

} // namespace

TEST(ServiceExposure, OversizedRequestsAreRefusedBeforeTheyAreRead) {
    // The address sanitizer would keep every freed buffer for a while and so
    // count the dropped body as held.
    ServiceProcess service({},
                           {QStringLiteral("ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0")});
    ASSERT_TRUE(service.started());
    // A first request before the baseline keeps one-time allocations out of the measured growth.
    ASSERT_EQ(service.get(QStringLiteral("/v1/card")).status, 200);
    const qint64 before = peakKib(service.pid());
    // Declares 200 MiB and sends it in 1 MiB chunks with at most four chunks queued, stopping as
    // soon as the service hangs up. Peak growth under 8 MiB (8 × 1024 KiB) shows the body was not
    // buffered.
    const qint64 size = qint64(200) << 20;
    auto socket = connectTo(service);
    socket->write("POST /v1/auth/email/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                  QByteArray::number(size) + "\r\n\r\n");
    const QByteArray chunk(1 << 20, ' ');
    QByteArray answer;
    for (qint64 sent = 0; sent < size && socket->state() == QAbstractSocket::ConnectedState;) {
        if (socket->bytesToWrite() < 4 * chunk.size()) {
            socket->write(chunk);
            sent += chunk.size();
        } else {
            socket->waitForBytesWritten(30000);
        }
        // Reading while sending keeps the early 413 reply from being lost when the connection
        // closes.
        answer += socket->readAll();
    }
    answer += answerUntilClosed(*socket);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(60).constData();
    EXPECT_TRUE(answer.contains("too_large"));
    EXPECT_LT(peakKib(service.pid()) - before, 8 * 1024);

    const struct {
        QByteArray request;
        const char* status;
    } cases[] = {
        {"GET /v1/card HTTP/1.1\r\nX-Long: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"POST /v1/ledger HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 411"},
        {"POST /v1/ledger HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 9\r\n\r\n",
         "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        auto other = connectTo(service);
        other->write(c.request);
        EXPECT_TRUE(answerUntilClosed(*other).startsWith(c.status)) << c.status;
    }
    EXPECT_EQ(service.get(QStringLiteral("/v1/card")).status, 200);
}

TEST(ServiceExposure, SlowClientsAreDropped) {
    ServiceProcess service({QStringLiteral("--head-timeout"), QStringLiteral("300"),
                            QStringLiteral("--body-timeout"), QStringLiteral("300")});
    ASSERT_TRUE(service.started());
    // One part ends inside the head, and the other sends 4 of the 100 body bytes it declares. With
    // both timeouts set to 300, the service must close each connection without answering.
    for (const QByteArray& part : {QByteArray("GET /v1/card HTTP/1.1\r\nHo"),
                                   QByteArray("POST /v1/auth/email/login HTTP/1.1\r\n"
                                              "Content-Length: 100\r\n\r\n{\"em")}) {
        auto slow = connectTo(service);
        slow->write(part);
        EXPECT_TRUE(answerUntilClosed(*slow).isEmpty()) << part.constData();
        EXPECT_EQ(slow->state(), QAbstractSocket::UnconnectedState) << part.constData();
    }
}

TEST(ServiceExposure, ConnectionsPerClientAreCapped) {
    ServiceProcess service({QStringLiteral("--max-connections"), QStringLiteral("2")});
    ASSERT_TRUE(service.started());
    // With a cap of two, the third connection from the same client is closed without a byte, while
    // the first still gets a normal answer. Reading stops once the status line is in.
    auto first = connectTo(service);
    auto second = connectTo(service);
    auto third = connectTo(service);
    EXPECT_TRUE(answerUntilClosed(*third).isEmpty());
    EXPECT_EQ(third->state(), QAbstractSocket::UnconnectedState);
    first->write("GET /v1/card HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n") && first->waitForReadyRead(30000))
        answer += first->readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(40).constData();
}
