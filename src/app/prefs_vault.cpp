#include "app/prefs_vault.h"

#include "app/install_paths.h"
#include "app/prefs_format.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

void PrefsVault::write(const QString& text) const {
    // The snapshot holds the device key's seed and the session token.
    if (!InstallPaths::ensurePrivateDir(QFileInfo(file_).absolutePath()))
        return;
    {
        // A damaged file would make QSettings refuse every later write; start
        // it afresh instead.
        QSettings existing(file_, PrefsFormat::format());
        if (existing.status() == QSettings::FormatError)
            QFile::remove(file_);
    }
    {
        // QSettings replaces the file through a temporary and a rename, so an
        // interrupted write leaves the old snapshot or the new one.
        QSettings settings(file_, PrefsFormat::format());
        settings.setValue(key_, text);
        settings.sync();
    }
    QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
}
