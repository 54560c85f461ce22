// Fast single-precision approximations for per-cell loops. Every product and sum is a float
// operation in the order written (no contraction), so results are the same on every build.
#include "pxm_math.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

uint32_t float_bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float bits_float(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Sign-filling shift of a 32-bit pattern read as a signed integer.
uint32_t shift_right_signed(uint32_t u, unsigned s) {
    return static_cast<uint32_t>(static_cast<int32_t>(u) >> s);
}

// Mantissas of the single-precision roots: entries 0..32767 for [2, 4), 32768..65535 for
// [1, 2), indexed by the lowest exponent bit and the top 15 mantissa bits.
using SqrtTable = std::array<uint32_t, 65536>;

const SqrtTable &sqrt_table() {
    static SqrtTable table;
    static std::once_flag built;
    std::call_once(built, [] {
        for (uint32_t i = 0; i < 32768u; ++i) {
            const float two_to_four = bits_float(0x40000000u | (i << 8));
            const float one_to_two = bits_float(0x3F800000u | (i << 8));
            table[i] = float_bits(static_cast<float>(std::sqrt(static_cast<double>(two_to_four)))) & 0x7FFFFFu;
            table[i + 32768u] = float_bits(static_cast<float>(std::sqrt(static_cast<double>(one_to_two)))) & 0x7FFFFFu;
        }
    });
    return table;
}

float arc_poly(float x) { return 1.5707288f + x * (-0.2121144f + x * (0.074261f + x * -0.0187293f)); }

}  // namespace

float pxm_math_fast_sin(float x) {
    const float b = x * x;
    return x * (1.0f + b * (-0.16605f + b * 0.00761f));
}

float pxm_math_fast_cos(float x) {
    const float b = x * x;
    return 1.0f + b * (-0.4967f + b * 0.03705f);
}

float pxm_math_fast_tan(float x) {
    const float b = x * x;
    return x * (1.0f +
                b * (0.3333314f +
                     b * (0.1333924f + b * (0.05337406f + b * (0.02456509f + b * (0.002900525f + b * 0.009516809f))))));
}

float pxm_math_fast_atan(float x) {
    const float b = x * x;
    return x * (1.0f +
                b * (-0.33333147f +
                     b * (0.19993551f +
                          b * (-0.142089f +
                               b * (0.10656264f +
                                    b * (-0.07528964f + b * (0.042909615f + b * (-0.016165737f + b * 0.0028662258f))))))));
}

float pxm_math_fast_acos(float x) {
    const float root = std::sqrt(1.0f - x);
    return root * arc_poly(x);
}

float pxm_math_fast_asin(float x) {
    const float root = std::sqrt(1.0f - x);
    return 1.5707964f - root * arc_poly(x);
}

float pxm_math_fast_invsqrt(float x) {
    const float y = bits_float(0x5F3759DFu - shift_right_signed(float_bits(x), 1));
    const float half = x * 0.5f;
    const long double ly = y;
    return static_cast<float>(ly * (1.5L - static_cast<long double>(half) * ly * ly));
}

float pxm_math_fast_sqrt(float x) {
    const uint32_t i = float_bits(x);
    if (i == 0u) return 0.0f;
    const uint32_t exponent = (shift_right_signed(i - 0x3F800000u, 1) + 0x3F800000u) & 0x7F800000u;
    const uint32_t mantissa = sqrt_table()[shift_right_signed(i, 8) & 0xFFFFu];
    return bits_float(exponent | mantissa);
}
