#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One key's value from a whole preferences file's bytes, as PrefsFormat::read
// (and so PrefsVault::read) gives it, but in UTF-8 and without decoding every
// value into UTF-16 first; none when the bytes are not a preferences file or
// hold no such key. Restore hands the snapshot's bytes to the JSON reader so.
std::optional<QByteArray> prefsValueUtf8(QByteArray file, const QString& key);
