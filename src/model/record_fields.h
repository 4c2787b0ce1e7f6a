#pragma once

#include "model/json_read.h"
#include "model/json_text.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The fields of one record as the record readers (record_readers.h) ask for
// them, from a parsed tree. DocFields (doc_fields.h) answers the same asks
// straight from the snapshot's parsed document, with the same rules.
class JsonFields {
public:
    explicit JsonFields(const Json& value)
        : value_(value) {}

    bool isObject() const { return value_.is_object(); }
    // "text": absent or null gives the four letters "null".
    QString text(const char* key) const { return jread::text(value_, key); }
    QString textOr(const char* key, const QString& fallback) const {
        return jread::textOr(value_, key, fallback);
    }
    bool exactlyTrue(const char* key) const { return jread::exactlyTrue(value_, key); }
    std::optional<std::int64_t> integer(const char* key) const {
        return jread::integer(jread::member(value_, key));
    }
    std::optional<double> amount(const char* key) const { return jread::amount(value_, key); }
    // A photo from its Base64 text form (`absent` when there is no value).
    std::optional<QByteArray> photo(const char* key, const QString& absent) const;

private:
    const Json& value_;
};
