#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Pricing arithmetic on whole cents and metres. A served card may carry any
// integers, so sums and products saturate instead of overflowing.
namespace saturating {

inline std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return r;
}

inline std::int64_t mul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    return r;
}

// Rounds half away from zero; NaN gives 0 and the result stays in range.
inline std::int64_t round(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (x <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return std::llround(x);
}

} // namespace saturating
