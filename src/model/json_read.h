#pragma once

#include "model/json_text.h"

#include <QString>
#include <cstdint>
#include <optional>

// The readers every record and the snapshot share. None of them throws: a value
// of the wrong kind gives the fallback the caller names.
namespace jread {

// The member under key, or nullptr when the value is not an object or lacks it.
const Json* member(const Json& object, const char* key);

// The text form of a value: a string as itself, a number as its digits, a
// boolean as "true"/"false"; an absent or null value gives `absent`.
QString textForm(const Json* value, const QString& absent = QString());

// "text": absent or null gives the four letters "null".
QString text(const Json& object, const char* key);
// "text or X".
QString textOr(const Json& object, const char* key, const QString& fallback);
// "exactly true".
bool exactlyTrue(const Json& object, const char* key);
// "number or X".
double numberOr(const Json& object, const char* key, double fallback);
std::optional<double> number(const Json& object, const char* key);
// "whole or X": the integer part of any JSON number.
std::int64_t wholeOr(const Json& object, const char* key, std::int64_t fallback);
// A JSON integer (not a real such as 3.0).
std::optional<std::int64_t> integer(const Json* value);
// "clipped name": line breaks to blanks, trimmed, first 24 code units.
QString clippedName(const Json& object, const char* key);
// "endpoint": a 52-character z-base-32 endpoint id, or none.
std::optional<QString> endpoint(const Json& object, const char* key);
bool isEndpoint(const QString& text);

// Dollars rounded to whole cents; none unless finite, at least one cent and
// small enough that its cents count exactly.
std::optional<double> priced(double x);
// "amount": a dollar amount that is a number from 0 up to the largest sum
// `priced` keeps, else none; larger values would overflow every cents sum.
std::optional<double> amount(const Json& object, const char* key);
// "number or X" for a latitude (limit 90) or longitude (limit 180): values
// outside ±limit read as the fallback.
double coordinateOr(const Json& object, const char* key, double limit, double fallback);

// The integer part of a real, clamped into range; 0 for NaN.
std::int64_t wholePart(double value);
// Line breaks become blanks, then trimmed, then cut to `limit` code units.
QString clipLine(const QString& text, qsizetype limit);

} // namespace jread
