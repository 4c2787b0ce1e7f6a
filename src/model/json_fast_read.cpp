/*
 * Converts simdjson's document into the Json tree parseJson builds, recursing through arrays and
 * objects. parseLargeJson parses with simdjson and hands any text it refuses to parseJson instead.
 */
#include "model/json_fast_read.h"

namespace {

// A value that fails to read becomes null.
template <typename T> Json scalar(simdjson::dom::element e) {
    T value{};
    if (e.get(value) != simdjson::SUCCESS)
        return Json(nullptr);
    return Json(value);
}

} // namespace

Json jsonTree(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        simdjson::dom::array array;
        Json out = Json::array();
        if (e.get(array) != simdjson::SUCCESS)
            return out;
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(array.size());
        for (simdjson::dom::element child : array)
            items.push_back(jsonTree(child));
        return out;
    }
    case element_type::OBJECT: {
        simdjson::dom::object object;
        Json out = Json::object();
        if (e.get(object) != simdjson::SUCCESS)
            return out;
        // A repeated key keeps its first place and takes the last value, as
        // the ordinary parser does.
        for (const simdjson::dom::key_value_pair member : object)
            out[std::string(member.key)] = jsonTree(member.value);
        return out;
    }
    case element_type::INT64: {
        std::int64_t n = 0;
        if (e.get(n) != simdjson::SUCCESS)
            break;
        // A non-negative int64 is stored as unsigned to match parseJson: 5 becomes unsigned 5,
        // while -5 stays signed.
        return n >= 0 ? Json(std::uint64_t(n)) : Json(n);
    }
    case element_type::UINT64:
        return scalar<std::uint64_t>(e);
    case element_type::DOUBLE:
        return scalar<double>(e);
    case element_type::STRING: {
        std::string_view text;
        if (e.get(text) != simdjson::SUCCESS)
            break;
        return Json(std::string(text));
    }
    case element_type::BOOL:
        return scalar<bool>(e);
    case element_type::NULL_VALUE:
        break;
    }
    // JSON null and every failed read end here as null.
    return Json(nullptr);
}

std::optional<Json> parseLargeJson(const QByteArray& utf8) {
    simdjson::dom::parser parser;
    // The padded string copies the bytes and adds the padding simdjson needs past the end.
    const simdjson::padded_string padded(utf8.constData(), std::size_t(utf8.size()));
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS)
        return parseJson(utf8);
    return jsonTree(root);
}
