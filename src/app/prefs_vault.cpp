#include "app/prefs_vault.h"

#include "app/install_paths.h"
#include "app/prefs_format.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The file is there but does not read as a preferences file.
bool damaged(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QSettings::SettingsMap map;
    return !PrefsFormat::read(file, map);
}

} // namespace

PrefsVault::PrefsVault(QString key, QString file)
    : key_(std::move(key))
    , file_(file.isEmpty() ? InstallPaths::settingsFile() : std::move(file)) {}

std::optional<QString> PrefsVault::read() const {
    if (!QFileInfo::exists(file_))
        return std::nullopt;
    QSettings settings(file_, PrefsFormat::format());
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = settings.value(key_);
    if (!value.isValid())
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> PrefsVault::readKey(const QString& key) const {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> text = PrefsFormat::find(file, key);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

bool PrefsVault::moveAside() const {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString aside = file_ + QStringLiteral(".damaged-") + stamp +
                              (n ? QStringLiteral("-") + QString::number(n) : QString());
        if (QFileInfo::exists(aside))
            continue;
        return QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner) &&
               QFile::rename(file_, aside);
    }
    return false;
}

void PrefsVault::write(const QString& text) const {
    // The snapshot holds the device key's seed and the session token.
    if (!InstallPaths::ensurePrivateDir(QFileInfo(file_).absolutePath()))
        return;
    // A damaged file may still hold the device key and the chat log: it is kept
    // beside the new one rather than written over. The file itself is read,
    // since QSettings reports a damaged file only to the first reader of it.
    if (damaged(file_) && !moveAside())
        return;
    {
        // QSettings replaces the file through a temporary and a rename, so an
        // interrupted write leaves the old snapshot or the new one.
        QSettings settings(file_, PrefsFormat::format());
        settings.setValue(key_, text);
        settings.sync();
    }
    QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
}
