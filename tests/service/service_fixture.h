#pragma once

#include "model/json_text.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// One reply as it came over the wire.
struct HttpReply {
    int status = 0;
    QByteArray body;
    Json json; // null when the body is not JSON
    QString error() const;
};

// A real mivo-service process on a free port of 127.0.0.1, with its own database.
class ServiceProcess {
public:
    // `environment` sets NAME=VALUE entries in the service's environment, over
    // the test's own.
    explicit ServiceProcess(const QStringList& extra = {}, const QStringList& environment = {});
    ~ServiceProcess();

    bool started() const { return port_ != 0; }
    quint16 port() const { return port_; }
    qint64 pid() const;
    // Stops the service and starts it again on the same database (on a new port).
    bool restart();
    QString baseUrl() const;
    QString dbPath() const;

    HttpReply get(const QString& path, const QString& token = QString()) const;
    HttpReply post(const QString& path, const Json& body, const QString& token = QString()) const;
    HttpReply postRaw(const QString& path, const QByteArray& body,
                      const QString& token = QString()) const;
    // A post that says, through X-Forwarded-For, it was forwarded for `client`.
    HttpReply postFor(const QByteArray& client, const QString& path, const Json& body) const;

    // Stops the service; everything it wrote to stderr.
    QByteArray stopForLog();

    // A signed-in key account: {"token", "id", "handle", "endpoint", "seed"} of a
    // fresh device key.
    Json signInWithNewKey(const QString& name = QString()) const;

    // Runs `mivo-service admin WORDS --db <this database>`; returns exit code and stdout.
    std::pair<int, QString> admin(const QStringList& words) const;

private:
    void _start();
    void _stop();

    QStringList extra_;
    QStringList environment_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

QString serviceBinary();

// A phone directory announcement of a signed-in key account's endpoint, signed
// by its device key, at `at` (seconds since the epoch).
Json signedHere(const Json& signedIn, const QString& addr, qint64 at);
