#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QSettings>
#include <functional>
#include <optional>

// The preferences file's format: each key with the byte length of its UTF-8
// value, then the value as it stands. Qt's INI format escapes and re-parses a
// multi-megabyte snapshot character by character on every save; this one
// copies it. QSettings still writes the file through a temporary and a rename.
namespace PrefsFormat {
QSettings::Format format();
// Walks the entries of a whole file's bytes in order, handing each key and
// value to `take` as they stand; false when the bytes are not a preferences
// file (entries before the fault have been handed over).
bool entries(const QByteArray& data,
             const std::function<void(QByteArrayView key, QByteArrayView value)>& take);
bool read(QIODevice& device, QSettings::SettingsMap& map);
bool write(QIODevice& device, const QSettings::SettingsMap& map);
// One key's value, reading only the key lines and skipping every other value,
// so a small setting is found without loading a multi-megabyte snapshot.
std::optional<QString> find(QIODevice& device, const QString& key);
} // namespace PrefsFormat
