/*
 * A test fixture that runs the service binary as a child process on a loopback port chosen by the
 * OS, with its database in a temporary directory. It also offers blocking HTTP helpers and a
 * key-based sign-in. The constructor starts the process and reads the port from the service's
 * first output line. restart stops the process and starts a new one on the same database, so
 * stored data survives while the port may change. Each request goes through one shared network
 * manager and waits in its own event loop; admin runs the same binary as a separate command on the
 * same database.
 */
#include "service/service_fixture.h"

#include "identity/device_key.h"
#include "identity/phone_here_proof.h"
#include "model/json_read.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

QString serviceBinary() {
    // The directory comes from the MIVO_BIN_DIR macro, fixed at build time.
    return QStringLiteral(MIVO_BIN_DIR "/mivo-service");
}

QString HttpReply::error() const {
    // The "error" field of the reply's JSON, or an empty string when there is none.
    return jread::textOr(json, "error", QString());
}

ServiceProcess::ServiceProcess(const QStringList& extra, const QStringList& environment)
    : extra_(extra)
    , environment_(environment)
    , dir_(std::make_unique<QTemporaryDir>()) {
    // _start needs dir_ for the database path, so it runs only after the members are set.
    _start();
}

ServiceProcess::~ServiceProcess() {
    // Stopping in the destructor keeps the service from outliving the test that started it.
    _stop();
}

bool ServiceProcess::restart() {
    _stop();
    // The old port is cleared so that a failed restart cannot leave baseUrl pointing at the
    // stopped service.
    port_ = 0;
    _start();
    return started();
}

void ServiceProcess::_stop() {
    if (process_->state() != QProcess::NotRunning) {
        // Asks the process to end first, and kills it only if it has not finished within 10
        // seconds.
        process_->terminate();
        if (!process_->waitForFinished(10000))
            process_->kill();
    }
}

void ServiceProcess::_start() {
    // Each start makes a new QProcess, so output from the previous run is no longer readable.
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    if (!environment_.isEmpty())
        process_->setEnvironment(QProcess::systemEnvironment() + environment_);
    // Port 0 lets the OS pick a free port; any extra arguments go after --listen and --db.
    process_->start(serviceBinary(),
                    QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                QStringLiteral("--db"), dbPath()} +
                        extra_);
    // If the binary cannot start, port_ stays 0.
    if (!process_->waitForStarted())
        return;
    static const QRegularExpression line(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray seen;
    // Output is read until a full line has arrived, or until 30 seconds pass with no new data.
    while (!seen.contains('\n') && process_->waitForReadyRead(30000))
        seen += process_->readAllStandardOutput();
    const auto match = line.match(QString::fromUtf8(seen));
    if (match.hasMatch())
        port_ = quint16(match.captured(1).toUInt());
}

QString ServiceProcess::baseUrl() const {
    // Passing --tls-cert among the extra arguments switches the scheme to https.
    const bool tls = extra_.contains(QStringLiteral("--tls-cert"));
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(port_);
}

qint64 ServiceProcess::pid() const {
    return process_->processId();
}

QString ServiceProcess::dbPath() const {
    return dir_->filePath(QStringLiteral("service.db"));
}

namespace {

HttpReply exchange(const QString& url, const QByteArray& method, const QByteArray& body,
                   const QString& token, const QByteArray& forwardedFor = QByteArray()) {
    // One static manager serves every request in the test process.
    static QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    if (method == "POST")
        request.setRawHeader("content-type", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    // Sent only by postFor, so a request can be made as a given client address.
    if (!forwardedFor.isEmpty())
        request.setRawHeader("x-forwarded-for", forwardedFor);
    QNetworkReply* reply = method == "POST" ? network.post(request, body) : network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks until the reply finishes; there is no timeout here.
    loop.exec();
    HttpReply out;
    // A reply with no HTTP status, such as a refused connection, reads as 0.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    // A body that is not JSON leaves json null, while body still holds the raw bytes.
    out.json = parseJson(out.body).value_or(Json());
    // The reply is freed the next time an event loop handles deferred deletes.
    reply->deleteLater();
    return out;
}

} // namespace

HttpReply ServiceProcess::get(const QString& path, const QString& token) const {
    return exchange(baseUrl() + path, "GET", QByteArray(), token);
}

HttpReply ServiceProcess::post(const QString& path, const Json& body, const QString& token) const {
    return postRaw(path, QByteArray::fromStdString(dumpJson(body)), token);
}

HttpReply ServiceProcess::postRaw(const QString& path, const QByteArray& body,
                                  const QString& token) const {
    return exchange(baseUrl() + path, "POST", body, token);
}

HttpReply ServiceProcess::postFor(const QByteArray& client, const QString& path,
                                  const Json& body) const {
    return exchange(baseUrl() + path, "POST", QByteArray::fromStdString(dumpJson(body)), QString(),
                    client);
}

QByteArray ServiceProcess::stopForLog() {
    _stop();
    // The process is stopped before its stderr is read, so the log holds everything the service
    // wrote.
    return process_->readAllStandardError();
}

// Signs in with a newly generated device key: the service returns a challenge, which is signed
// together with the name and posted back. The result carries the token, account id, handle,
// endpoint and seed; the seed lets signedHere rebuild the same key. A failed sign-in leaves the
// token empty.
Json ServiceProcess::signInWithNewKey(const QString& name) const {
    const DeviceKey key = DeviceKey::generate();
    Json ask = Json::object();
    ask["publicKey"] = toStd(key.publicKeyEncoded());
    const HttpReply challenge = post(QStringLiteral("/v1/auth/key/challenge"), ask);
    const QString text = jread::textOr(challenge.json, "challenge", QString());
    Json finish = ask;
    finish["challenge"] = toStd(text);
    finish["signature"] = toStd(key.signProof(text, name));
    finish["name"] = toStd(name);
    const HttpReply session = post(QStringLiteral("/v1/auth/key/finish"), finish);
    Json out = Json::object();
    out["token"] = jread::textOr(session.json, "token", QString()).toStdString();
    out["id"] = toStd(keyAccountId(key.publicKey));
    out["handle"] = toStd(key.handle());
    out["endpoint"] = toStd(key.endpointId());
    out["seed"] = toStd(encodeKey(key.seed));
    return out;
}

Json signedHere(const Json& signedIn, const QString& addr, qint64 at) {
    // Rebuilds the device key from the seed that signInWithNewKey stored, then builds the signed
    // body for addr and at.
    const auto seed = decodeKey(jread::textOr(signedIn, "seed", QString()));
    const auto key = DeviceKey::fromSeed(seed.value_or(QByteArray()));
    return phoneHereBody(*key, addr, jread::textOr(signedIn, "id", QString()), at);
}

std::pair<int, QString> ServiceProcess::admin(const QStringList& words) const {
    QProcess run;
    run.start(serviceBinary(), QStringList{QStringLiteral("admin")} + words +
                                   QStringList{QStringLiteral("--db"), dbPath()});
    // Waits up to 60 seconds, then returns the exit code and the trimmed standard output.
    run.waitForFinished(60000);
    return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput()).trimmed()};
}
