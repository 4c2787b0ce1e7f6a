#pragma once

#include "net/net_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

// A mivo-service on 127.0.0.1 for its peer relay, on a port that stays the
// same when it is stopped and started again.
struct RelayService {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    RelayService() {
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
        port = probe.serverPort();
        probe.close();
        start();
    }
    ~RelayService() { stop(); }

    bool start() {
        process.start(QStringLiteral(MIVO_BIN_DIR "/mivo-service"),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                       QStringLiteral("--db"), dir.filePath(QStringLiteral("service.db"))});
        QByteArray seen;
        while (!seen.contains('\n') && process.waitForReadyRead(30000))
            seen += process.readAllStandardOutput();
        return seen.contains("listening on");
    }
    void stop() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QUrl relayUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/peer").arg(port)); }
};

// Interface addresses on loopback only, so that tests send nothing elsewhere.
inline std::vector<QHostAddress> loopbackOnly() {
    return {QHostAddress(QHostAddress::LocalHost)};
}
