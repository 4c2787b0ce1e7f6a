/*
 * Caches one key's value and re-reads it only when the preferences file's path, modification time
 * or size changes. A missing file counts as size -1, and the mutex guards the cached fields.
 */
#include "app/prefs_setting.h"

#include "app/prefs_vault.h"

#include <QFileInfo>

PrefsSetting::PrefsSetting(QString key)
    : key_(std::move(key)) {}

std::optional<QString> PrefsSetting::value() {
    const PrefsVault prefs(key_);
    const QFileInfo info(prefs.file());
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    std::lock_guard lock(mutex_);
    if (prefs.file() != file_ || modified != modified_ || size != size_) {
        file_ = prefs.file();
        modified_ = modified;
        size_ = size;
        value_ = prefs.readKey(key_);
    }
    return value_;
}
