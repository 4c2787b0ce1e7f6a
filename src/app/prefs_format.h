#pragma once

#include <QIODevice>
#include <QSettings>

// The preferences file's format: each key with the byte length of its UTF-8
// value, then the value as it stands. Qt's INI format escapes and re-parses a
// multi-megabyte snapshot character by character on every save; this one
// copies it. QSettings still writes the file through a temporary and a rename.
namespace PrefsFormat {
QSettings::Format format();
bool read(QIODevice& device, QSettings::SettingsMap& map);
bool write(QIODevice& device, const QSettings::SettingsMap& map);
} // namespace PrefsFormat
