#pragma once

#include <QString>
#include <optional>

// The text with each Khmer digit (០ to ៩) replaced by its Western digit, so an
// amount or number typed either way reads the same.
QString westernDigits(QString text);

// A typed decimal amount, Khmer digits included; none unless it reads whole.
std::optional<double> typedAmount(const QString& text);
