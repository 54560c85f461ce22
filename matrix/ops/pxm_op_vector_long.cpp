// Arithmetic, bitwise and shift kernels on signed 32-bit integers. Sums, differences,
// products, negations and left shifts are done on the unsigned pattern so that they wrap
// modulo 2^32 as defined behaviour.
#include <cstdint>

#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

using i32 = int32_t;
using u32 = uint32_t;

i32 wrap(u32 v) { return static_cast<i32>(v); }
u32 bits(i32 v) { return static_cast<u32>(v); }

auto op_pass = [](i32 a) -> i32 { return a; };
auto op_add = [](i32 a, i32 b) -> i32 { return wrap(bits(a) + bits(b)); };
auto op_sub = [](i32 a, i32 b) -> i32 { return wrap(bits(a) - bits(b)); };
auto op_mult = [](i32 a, i32 b) -> i32 { return wrap(bits(a) * bits(b)); };
// The one quotient that does not fit, INT32_MIN / -1, stores INT32_MIN (the wrapped value)
// and its remainder 0, rather than trapping.
auto op_div = [](i32 a, i32 b) -> i32 {
    if (b == 0) return 0;
    if (b == -1) return wrap(0u - bits(a));
    return a / b;
};
auto op_mod = [](i32 a, i32 b) -> i32 {
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
};
// The wrapped sum shifted arithmetically: rounds toward minus infinity.
auto op_avg = [](i32 a, i32 b) -> i32 { return wrap(bits(a) + bits(b)) >> 1; };
auto op_min = [](i32 a, i32 b) -> i32 { return a < b ? a : b; };
auto op_max = [](i32 a, i32 b) -> i32 { return a > b ? a : b; };
auto op_abs = [](i32 a) -> i32 { return a < 0 ? wrap(0u - bits(a)) : a; };
auto op_absdiff = [](i32 a, i32 b) -> i32 {
    const i32 d = wrap(bits(a) - bits(b));
    return d < 0 ? wrap(0u - bits(d)) : d;
};
auto op_bitand = [](i32 a, i32 b) -> i32 { return a & b; };
auto op_bitor = [](i32 a, i32 b) -> i32 { return a | b; };
auto op_bitxor = [](i32 a, i32 b) -> i32 { return a ^ b; };
auto op_bitnot = [](i32 a) -> i32 { return ~a; };
auto op_lshift = [](i32 a, i32 b) -> i32 { return wrap(bits(a) << (bits(b) & 31u)); };
auto op_rshift = [](i32 a, i32 b) -> i32 { return a >> (bits(b) & 31u); };

}  // namespace

PXM_VECTOR_KERNEL1(pass_long, i32, op_pass)
PXM_VECTOR_KERNEL2(add_long, i32, op_add)
PXM_VECTOR_KERNEL2(sub_long, i32, op_sub)
PXM_VECTOR_KERNEL2(mult_long, i32, op_mult)
PXM_VECTOR_KERNEL2(div_long, i32, op_div)
PXM_VECTOR_KERNEL2(mod_long, i32, op_mod)
PXM_VECTOR_KERNEL2(avg_long, i32, op_avg)
PXM_VECTOR_KERNEL2(min_long, i32, op_min)
PXM_VECTOR_KERNEL2(max_long, i32, op_max)
PXM_VECTOR_KERNEL1(abs_long, i32, op_abs)
PXM_VECTOR_KERNEL2(absdiff_long, i32, op_absdiff)
PXM_VECTOR_KERNEL2(bitand_long, i32, op_bitand)
PXM_VECTOR_KERNEL2(bitor_long, i32, op_bitor)
PXM_VECTOR_KERNEL2(bitxor_long, i32, op_bitxor)
PXM_VECTOR_KERNEL1(bitnot_long, i32, op_bitnot)
PXM_VECTOR_KERNEL2(lshift_long, i32, op_lshift)
PXM_VECTOR_KERNEL2(rshift_long, i32, op_rshift)
