#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Numbers as people type them: Khmer digits (០–៩) count as the digits 0–9.

// The text with every Khmer digit replaced by its ASCII digit.
QString latinDigits(const QString& text);
// The number of ASCII and Khmer digits in the text.
qsizetype digitCount(const QString& text);
// A trimmed whole number with an optional sign; one too large for 64 bits is
// held at the nearest bound. None when the text is not a whole number.
std::optional<std::int64_t> readWhole(const QString& text);
// A trimmed decimal number (as the C locale writes it); none when it does not read.
std::optional<double> readDecimal(const QString& text);
