#pragma once

#include "net/net_fixture.h"

#include "model/json_read.h"
#include "model/json_text.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// A mivo-cli process with its own install folder, read line by line.
struct CliProcess {
    QTemporaryDir home;
    QProcess process;

    explicit CliProcess(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIVO_HOME"), home.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIVO_BIN_DIR "/mivo-cli"), args);
    }
    ~CliProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // The next line of standard output as JSON; null when none comes.
    Json nextLine() {
        if (!waitUntil([&] { return process.canReadLine(); }))
            return Json();
        return parseJson(QString::fromUtf8(process.readLine())).value_or(Json());
    }
    // The next line that has `key`, passing over the others (such as the
    // lines that tell a connection's path); null when none comes.
    Json nextLineWith(const char* key) {
        for (Json line = nextLine(); !line.is_null(); line = nextLine())
            if (jread::member(line, key))
                return line;
        return Json();
    }
    bool finished() {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; });
    }
};
