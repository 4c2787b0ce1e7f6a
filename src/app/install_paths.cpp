/*
 * Resolves the install's home folder and the paths derived from it.
 */
#include "app/install_paths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace InstallPaths {

QString home() {
    const QString fromEnv =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIVO_HOME"));
    // A relative MIVO_HOME is made absolute against the current working directory.
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/mivo");
}

QString settingsFile() {
    return home() + QStringLiteral("/mivo.prefs");
}

bool ensurePrivateDir(const QString& dir) {
    if (!QDir().mkpath(dir))
        return false;
    // Owner read, write and search only; a folder that already exists has its permissions narrowed
    // too.
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace InstallPaths
