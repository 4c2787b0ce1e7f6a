/*
 * Wraps nlohmann's ordered JSON for Qt code: parsing turns a syntax error into none instead of an
 * exception, and dumping writes compact text that replaces invalid UTF-8.
 */
#include "model/json_text.h"

std::optional<Json> parseJson(const QByteArray& utf8) {
    Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QString& text) {
    return parseJson(text.toUtf8());
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpJsonText(const Json& value) {
    return toQ(dumpJson(value));
}
