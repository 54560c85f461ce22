// Arithmetic, bitwise and shift kernels on unsigned bytes: each value is taken as 0..255, the
// operation is computed in 32-bit unsigned arithmetic and the low 8 bits are stored. Only adds
// and subs saturate.
#include <cstdint>

#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

using u8 = uint8_t;
using u32 = uint32_t;

u8 low8(u32 v) { return static_cast<u8>(v & 0xFFu); }

auto op_pass = [](u8 a) -> u8 { return a; };
auto op_add = [](u8 a, u8 b) -> u8 { return low8(u32{a} + u32{b}); };
auto op_adds = [](u8 a, u8 b) -> u8 {
    const u32 s = u32{a} + u32{b};
    return s > 255u ? u8{255} : low8(s);
};
auto op_sub = [](u8 a, u8 b) -> u8 { return low8(u32{a} - u32{b}); };
auto op_subs = [](u8 a, u8 b) -> u8 { return a > b ? low8(u32{a} - u32{b}) : u8{0}; };
// Scaled so that 255 stands for one, by a shift rather than a division: 255 x 255 gives 254.
auto op_mult = [](u8 a, u8 b) -> u8 { return low8((u32{a} * u32{b}) >> 8); };
auto op_div = [](u8 a, u8 b) -> u8 { return b == 0 ? u8{0} : low8(u32{a} / u32{b}); };
auto op_mod = [](u8 a, u8 b) -> u8 { return b == 0 ? a : low8(u32{a} % u32{b}); };
// Rounds down (1 and 2 give 1), unlike the rounding-up byte average of vector units.
auto op_avg = [](u8 a, u8 b) -> u8 { return low8((u32{a} + u32{b}) >> 1); };
auto op_min = [](u8 a, u8 b) -> u8 { return a < b ? a : b; };
auto op_max = [](u8 a, u8 b) -> u8 { return a > b ? a : b; };
auto op_absdiff = [](u8 a, u8 b) -> u8 { return a > b ? low8(u32{a} - u32{b}) : low8(u32{b} - u32{a}); };
auto op_bitand = [](u8 a, u8 b) -> u8 { return a & b; };
auto op_bitor = [](u8 a, u8 b) -> u8 { return a | b; };
auto op_bitxor = [](u8 a, u8 b) -> u8 { return a ^ b; };
auto op_bitnot = [](u8 a) -> u8 { return low8(255u - u32{a}); };
// The count is the low five bits of b; counts of 8 and more leave nothing of the byte.
auto op_lshift = [](u8 a, u8 b) -> u8 { return low8(u32{a} << (u32{b} & 31u)); };
auto op_rshift = [](u8 a, u8 b) -> u8 { return low8(u32{a} >> (u32{b} & 31u)); };

}  // namespace

PXM_VECTOR_KERNEL1(pass_char, u8, op_pass)
PXM_VECTOR_KERNEL2(add_char, u8, op_add)
PXM_VECTOR_KERNEL2(adds_char, u8, op_adds)
PXM_VECTOR_KERNEL2(sub_char, u8, op_sub)
PXM_VECTOR_KERNEL2(subs_char, u8, op_subs)
PXM_VECTOR_KERNEL2(mult_char, u8, op_mult)
PXM_VECTOR_KERNEL2(div_char, u8, op_div)
PXM_VECTOR_KERNEL2(mod_char, u8, op_mod)
PXM_VECTOR_KERNEL2(avg_char, u8, op_avg)
PXM_VECTOR_KERNEL2(min_char, u8, op_min)
PXM_VECTOR_KERNEL2(max_char, u8, op_max)
PXM_VECTOR_KERNEL2(absdiff_char, u8, op_absdiff)
PXM_VECTOR_KERNEL2(bitand_char, u8, op_bitand)
PXM_VECTOR_KERNEL2(bitor_char, u8, op_bitor)
PXM_VECTOR_KERNEL2(bitxor_char, u8, op_bitxor)
PXM_VECTOR_KERNEL1(bitnot_char, u8, op_bitnot)
PXM_VECTOR_KERNEL2(lshift_char, u8, op_lshift)
PXM_VECTOR_KERNEL2(rshift_char, u8, op_rshift)
