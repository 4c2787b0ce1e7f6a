#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The one place where JSON text and Qt text meet.
using Json = nlohmann::ordered_json;

inline QString toQ(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string toStd(const QString& s) {
    return s.toStdString();
}

// Parses JSON text; none when the text is not JSON. Never throws.
std::optional<Json> parseJson(const QByteArray& utf8);
std::optional<Json> parseJson(const QString& text);

// Compact JSON text; invalid UTF-8 inside strings is replaced rather than thrown.
std::string dumpJson(const Json& value);
QString dumpJsonText(const Json& value);
