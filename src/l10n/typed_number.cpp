/*
 * Counts digits and reads signed whole numbers in text typed with Western or Khmer digits.
 */
#include "l10n/typed_number.h"

#include "l10n/typed_digits.h"

#include <limits>

namespace {

constexpr char16_t kKhmerZero = 0x17E0;
constexpr char16_t kKhmerNine = 0x17E9;

bool isKhmerDigit(QChar c) {
    return c.unicode() >= kKhmerZero && c.unicode() <= kKhmerNine;
}

} // namespace

qsizetype digitCount(const QString& text) {
    qsizetype n = 0;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || isKhmerDigit(c))
            ++n;
    return n;
}

std::optional<std::int64_t> readWhole(const QString& text) {
    const QString t = westernDigits(text.trimmed());
    qsizetype at = 0;
    bool negative = false;
    if (at < t.size() && (t[at] == QLatin1Char('-') || t[at] == QLatin1Char('+'))) {
        negative = t[at] == QLatin1Char('-');
        ++at;
    }
    // Empty text or a lone sign is not a number.
    if (at == t.size())
        return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; at < t.size(); ++at) {
        const QChar c = t[at];
        // Any character other than a digit, including spaces inside the number, makes the whole
        // text unreadable.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checks before multiplying so the value never overflows; once the next step would pass
        // the maximum, the value stays at the maximum. Example: 9223372036854775808 reads as
        // 9223372036854775807.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}
