#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <simdjson.h>

// The fields of one record read straight from simdjson's document, answering
// the asks of the record readers (record_readers.h) with JsonFields' rules: a
// repeated key gives its last value, and a value of another kind than the ask
// expects reads as its tree would.
class DocFields {
public:
    explicit DocFields(simdjson::dom::element value);

    bool isObject() const { return object_.has_value(); }
    QString text(const char* key) const;
    QString textOr(const char* key, const QString& fallback) const;
    bool exactlyTrue(const char* key) const;
    std::optional<std::int64_t> integer(const char* key) const;
    std::optional<double> amount(const char* key) const;
    std::optional<QByteArray> photo(const char* key, const QString& absent) const;

private:
    std::optional<simdjson::dom::element> at(const char* key) const;
    // jread::textForm of the value, `absent` when there is none.
    QString textForm(const std::optional<simdjson::dom::element>& value,
                     const QString& absent) const;

    std::optional<simdjson::dom::object> object_;
};
