#pragma once

#include <QString>
#include <optional>

// The text with each Khmer digit (០ to ៩) replaced by its Western digit, so an
// amount or number typed either way reads the same.
QString westernDigits(QString text);

// A typed decimal amount, Khmer digits included; none unless it reads whole.
std::optional<double> typedAmount(const QString& text);

// A price as people type it: an amount that may start with "$" and group its
// thousands with "," ("12,000", "$1,250.50"), Khmer digits included; none
// unless it reads whole.
std::optional<double> typedPrice(const QString& text);
