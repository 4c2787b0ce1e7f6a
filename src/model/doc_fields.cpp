/*
 * Reads one record's fields straight from a parsed simdjson element, with the outcomes jread's
 * readers would give on the converted tree. The constructor keeps the element only if it is an
 * object, and every reader starts from `at`. A value of an unexpected kind is turned into a Json
 * tree with jsonTree and handed to jread, so text, amounts and photos come out as the tree path
 * would give them.
 */
#include "model/doc_fields.h"

#include "model/json_fast_read.h"
#include "model/json_read.h"
#include "model/photo_base64.h"
#include "model/records.h"

#include <limits>
#include <string_view>

using simdjson::dom::element_type;

namespace {

template <typename T> std::optional<T> valueAs(simdjson::dom::element e) {
    T value{};
    if (e.get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return value;
}

// Any JSON number as a double; an integer beyond 2^53 rounds to the nearest double, and a
// non-number gives none.
std::optional<double> numberOf(simdjson::dom::element e) {
    switch (e.type()) {
    case element_type::INT64:
        if (const auto n = valueAs<std::int64_t>(e))
            return double(*n);
        return std::nullopt;
    case element_type::UINT64:
        if (const auto n = valueAs<std::uint64_t>(e))
            return double(*n);
        return std::nullopt;
    case element_type::DOUBLE:
        return valueAs<double>(e);
    default:
        return std::nullopt;
    }
}

} // namespace

// A non-object leaves object_ empty, so every key then reads as absent.
DocFields::DocFields(simdjson::dom::element value) {
    simdjson::dom::object object;
    if (value.get(object) == simdjson::SUCCESS)
        object_ = object;
}

std::optional<simdjson::dom::element> DocFields::at(const char* key) const {
    if (!object_)
        return std::nullopt;
    const std::string_view wanted(key);
    std::optional<simdjson::dom::element> found;
    // The scan never stops early, so a repeated key yields its last value; the cost is linear in
    // the member count.
    for (const simdjson::dom::key_value_pair member : *object_)
        if (member.key == wanted)
            found = member.value;
    return found;
}

QString DocFields::textForm(const std::optional<simdjson::dom::element>& value,
                            const QString& absent) const {
    if (!value || value->is_null())
        return absent;
    std::string_view text;
    // A string is read as its UTF-8 text directly; any other kind is rebuilt as a tree, so
    // jread::textForm prints it exactly as the tree path would.
    if (value->get(text) == simdjson::SUCCESS)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    const Json tree = jsonTree(*value);
    return jread::textForm(&tree, absent);
}

QString DocFields::text(const char* key) const {
    return textForm(at(key), QStringLiteral("null"));
}

QString DocFields::textOr(const char* key, const QString& fallback) const {
    return textForm(at(key), fallback);
}

bool DocFields::exactlyTrue(const char* key) const {
    const auto value = at(key);
    bool b = false;
    // Only a JSON true counts; the string "true" or the number 1 gives false.
    return value && value->get(b) == simdjson::SUCCESS && b;
}

std::optional<std::int64_t> DocFields::integer(const char* key) const {
    const auto value = at(key);
    if (!value)
        return std::nullopt;
    // Only integer kinds are read; a real such as 3.0 gives none, as jread::integer does.
    if (value->type() == element_type::INT64)
        return valueAs<std::int64_t>(*value);
    if (value->type() == element_type::UINT64) {
        const auto u = valueAs<std::uint64_t>(*value);
        // An unsigned value above int64's maximum, such as 2^63, gives none rather than wrapping.
        if (!u || *u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(*u);
    }
    return std::nullopt;
}

std::optional<double> DocFields::amount(const char* key) const {
    const auto value = at(key);
    if (!value)
        return std::nullopt;
    // The same range check as jread::amount, on the same number.
    Json one = Json::object();
    // A non-number leaves `one` without "n", so jread::amount finds no member and gives none. For
    // example, 12.5 gives 12.5, while -1 or "12" gives none.
    if (const auto n = numberOf(*value))
        one["n"] = *n;
    return jread::amount(one, "n");
}

std::optional<QByteArray> DocFields::photo(const char* key, const QString& absent) const {
    const auto value = at(key);
    std::string_view text;
    // A string is decoded as base64 directly; any other value goes through its text form, with
    // `absent` for a missing or null value.
    if (value && value->get(text) == simdjson::SUCCESS)
        return decodePhotoBase64(text);
    return photoBytes(textForm(value, absent));
}
