/*
 * Holds jread's readers: each looks up a member with `member`, checks its kind, and returns the
 * value or the caller's fallback without throwing. amount and priced share the kMostDollars
 * ceiling; integers, whole parts, clipped text and endpoint ids have their own checks.
 */
#include "model/json_read.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace jread {

const Json* member(const Json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString textForm(const Json* value, const QString& absent) {
    if (!value || value->is_null())
        return absent;
    if (value->is_string())
        return toQ(value->get_ref<const std::string&>());
    // A non-string value is printed as JSON text, so a number gives its digits and an array or
    // object gives its JSON.
    return toQ(dumpJson(*value));
}

QString text(const Json& object, const char* key) {
    return textForm(member(object, key), QStringLiteral("null"));
}

QString textOr(const Json& object, const char* key, const QString& fallback) {
    return textForm(member(object, key), fallback);
}

bool exactlyTrue(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<double> number(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    // get<double> converts any number kind; an integer beyond 2^53 rounds to the nearest double.
    return v->get<double>();
}

double numberOr(const Json& object, const char* key, double fallback) {
    return number(object, key).value_or(fallback);
}

namespace {
// At 9e15 dollars, x * 100 is 9e17, below 2^63 (about 9.22e18), so llround stays in range.
constexpr double kMostDollars = 9e15;
}

std::optional<double> priced(double x) {
    if (!std::isfinite(x) || std::fabs(x) > kMostDollars)
        return std::nullopt;
    // 12.3456 gives 1235 cents, which is 12.35; 0.004 rounds to 0 cents, and any negative sum also
    // gives none.
    const long long cents = std::llround(x * 100);
    if (cents <= 0)
        return std::nullopt;
    return double(cents) / 100;
}

std::optional<double> amount(const Json& object, const char* key) {
    const auto n = number(object, key);
    // NaN fails both comparisons and gives none; zero is accepted here, unlike in priced.
    if (!n || !(*n >= 0 && *n <= kMostDollars))
        return std::nullopt;
    return n;
}

double coordinateOr(const Json& object, const char* key, double limit, double fallback) {
    const auto n = number(object, key);
    // NaN fails the comparison, so it reads as the fallback.
    return n && std::fabs(*n) <= limit ? *n : fallback;
}

std::int64_t wholePart(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lo = double(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = double(std::numeric_limits<std::int64_t>::max());
    // Clamps before casting: hi as a double is 2^63, which int64 cannot hold, so the cast below
    // only sees values inside the range.
    if (value <= lo)
        return std::numeric_limits<std::int64_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(std::trunc(value));
}

std::optional<std::int64_t> integer(const Json* value) {
    if (!value)
        return std::nullopt;
    // Checked first because the tree stores non-negative integers as unsigned.
    if (value->is_number_unsigned()) {
        auto u = value->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(u);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

std::int64_t wholeOr(const Json& object, const char* key, std::int64_t fallback) {
    const Json* v = member(object, key);
    if (!v || !v->is_number())
        return fallback;
    if (auto i = integer(v))
        return *i;
    // A real is truncated toward zero, so -2.7 gives -2; an unsigned above int64's maximum falls
    // through to here and clamps to the maximum.
    return wholePart(v->get<double>());
}

QString clipLine(const QString& text, qsizetype limit) {
    QString s = text;
    // "\r\n" becomes two blanks, and trimming then removes any at the ends.
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed().left(limit);
}

QString clippedName(const Json& object, const char* key) {
    // An absent or null member gives the empty string.
    return clipLine(textOr(object, key, QString()), 24);
}

bool isEndpoint(const QString& text) {
    // Anchored at the very end: "$" alone would also accept a trailing line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[ybndrfg8ejkmcpqxot1uwisza345h769]{52}")));
    return pattern.match(text).hasMatch();
}

std::optional<QString> endpoint(const Json& object, const char* key) {
    QString e = textOr(object, key, QString());
    if (!isEndpoint(e))
        return std::nullopt;
    return e;
}

} // namespace jread
