#pragma once

#include <QString>
#include <cstdint>

// Dollars to whole cents, halves away from zero; saturates instead of overflowing.
std::int64_t centsOf(double usd);

// "$" and the amount with exactly two decimals.
QString moneyUsd(double usd);
// The riel sign and the dollar amount at the fixed market rate, rounded.
QString moneyKhr(double usd);
// The 5 % service fee of a sale, in whole cents; 0 for no sale.
double saleFeeUsd(double usd);
