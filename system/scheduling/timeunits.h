// Shared helpers of the time-unit conversions.
#pragma once

#include <cmath>
#include <cstdint>

namespace rux {

// A double truncated toward zero into 32 bits, saturating; NaN gives 0.
inline int32_t time_trunc32(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

}  // namespace rux
