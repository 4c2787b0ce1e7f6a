#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Whole numbers and digit counts as people type them: Khmer digits (០–៩) count
// as the digits 0–9 (see typed_digits.h for amounts).

// The number of Western and Khmer digits in the text.
qsizetype digitCount(const QString& text);
// A trimmed whole number with an optional sign; one too large for 64 bits is
// held at the nearest bound. None when the text is not a whole number.
std::optional<std::int64_t> readWhole(const QString& text);
