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
// The saturating forms are written in byte operations (a minimum, an add or a subtract), which
// the compiler turns into the vector instructions of each build.
auto op_adds = [](u8 a, u8 b) -> u8 {
    const u8 room = static_cast<u8>(~a);  // 255 - a
    return low8(u32{a} + u32{b < room ? b : room});
};
auto op_sub = [](u8 a, u8 b) -> u8 { return low8(u32{a} - u32{b}); };
auto op_subs = [](u8 a, u8 b) -> u8 { return low8(u32{a} - u32{a < b ? a : b}); };
// Scaled so that 255 stands for one, by a shift rather than a division: 255 x 255 gives 254.
auto op_mult = [](u8 a, u8 b) -> u8 { return low8((u32{a} * u32{b}) >> 8); };
// The quotient of two bytes in single precision, truncated: exact for every pair (a fraction of
// the true quotient is at least 1/255 from the next integer, far above the rounding error). A
// divisor of 0 divides by 1 instead, so that nothing is left to a branch: integer division has
// no vector instruction, this form vectorises.
u32 quotient(u8 a, u8 b) {
    const u32 d = u32{b} + u32{b == 0};
    return static_cast<u32>(static_cast<int32_t>(static_cast<float>(a) / static_cast<float>(d)));
}
auto op_div = [](u8 a, u8 b) -> u8 { return low8(quotient(a, b) & (0u - u32{b != 0})); };
// With a divisor of 0 the quotient is a and the remainder a - a * 0 = a.
auto op_mod = [](u8 a, u8 b) -> u8 { return low8(u32{a} - quotient(a, b) * u32{b}); };
// Rounds down (1 and 2 give 1), unlike the rounding-up byte average of vector units.
auto op_avg = [](u8 a, u8 b) -> u8 { return low8((u32{a} + u32{b}) >> 1); };
auto op_min = [](u8 a, u8 b) -> u8 { return a < b ? a : b; };
auto op_max = [](u8 a, u8 b) -> u8 { return a > b ? a : b; };
auto op_absdiff = [](u8 a, u8 b) -> u8 { return a > b ? low8(u32{a} - u32{b}) : low8(u32{b} - u32{a}); };
auto op_bitand = [](u8 a, u8 b) -> u8 { return a & b; };
auto op_bitor = [](u8 a, u8 b) -> u8 { return a | b; };
auto op_bitxor = [](u8 a, u8 b) -> u8 { return a ^ b; };
auto op_bitnot = [](u8 a) -> u8 { return low8(255u - u32{a}); };
// The count is the low five bits of b; counts of 8 and more leave nothing of the byte. The shift
// is made of shifts by 1, 2 and 4 chosen by the count's bits: shifts by a constant vectorise in
// every build, shifts of bytes by a varying count in none.
template <bool Left>
u32 shift_step(u32 r, u32 s, u32 step) {
    const u32 moved = Left ? (r << step) & 0xFFu : r >> step;
    return (s & step) ? moved : r;
}
template <bool Left>
u8 shift_by(u8 a, u8 b) {
    const u32 s = u32{b} & 31u;
    const u32 r = shift_step<Left>(shift_step<Left>(shift_step<Left>(a, s, 1u), s, 2u), s, 4u);
    return (s & 24u) ? u8{0} : low8(r);
}
auto op_lshift = [](u8 a, u8 b) -> u8 { return shift_by<true>(a, b); };
auto op_rshift = [](u8 a, u8 b) -> u8 { return shift_by<false>(a, b); };

// A contiguous run whose operands do not partly overlap goes to a whole-vector loop first where
// the processor has one; the rest, and every other shape, to the element loop.
#ifdef PXM_VECTOR_AVX2
template <class Op, class Wide>
void run_wide(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2, const t_pxm_vector_arg *out, Op op,
              Wide wide) {
    if (n > 0 && in1->stride == 1 && in2->stride == 1 && out->stride == 1 && pxm::vector_avx2()) {
        const u8 *a = static_cast<const u8 *>(in1->data), *b = static_cast<const u8 *>(in2->data);
        u8 *o = static_cast<u8 *>(out->data);
        // Each block is read whole before it is written: an output that is an input is fine, one
        // that starts inside an input is left to the element loop's order.
        auto apart = [n, o](const u8 *x) { return x == o || o + n <= x || x + n <= o; };
        if (apart(a) && apart(b)) {
            const int32_t done = wide(n, a, b, o);
            const t_pxm_vector_arg ra{const_cast<u8 *>(a) + done, 1}, rb{const_cast<u8 *>(b) + done, 1}, ro{o + done, 1};
            pxm::vector_run2<u8>(n - done, &ra, &rb, &ro, op);
            return;
        }
    }
    pxm::vector_run2<u8>(n, in1, in2, out, op);
}
#endif

}  // namespace

#ifdef PXM_VECTOR_AVX2
#define PXM_WIDE_KERNEL(name, op, call)                                                                           \
    void pxm_op_vector_##name(int32_t n, void *, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2,        \
                              const t_pxm_vector_arg *out) {                                                      \
        run_wide(n, in1, in2, out, op, [](int32_t m, const u8 *a, const u8 *b, u8 *o) { return call; });          \
    }
#else
#define PXM_WIDE_KERNEL(name, op, call) PXM_VECTOR_KERNEL2(name, u8, op)
#endif

PXM_VECTOR_KERNEL1(pass_char, u8, op_pass)
PXM_VECTOR_KERNEL2(add_char, u8, op_add)
PXM_VECTOR_KERNEL2(adds_char, u8, op_adds)
PXM_VECTOR_KERNEL2(sub_char, u8, op_sub)
PXM_VECTOR_KERNEL2(subs_char, u8, op_subs)
PXM_VECTOR_KERNEL2(mult_char, u8, op_mult)
PXM_WIDE_KERNEL(div_char, op_div, pxm::divide_avx2(m, a, b, o, false))
PXM_WIDE_KERNEL(mod_char, op_mod, pxm::divide_avx2(m, a, b, o, true))
PXM_VECTOR_KERNEL2(avg_char, u8, op_avg)
PXM_VECTOR_KERNEL2(min_char, u8, op_min)
PXM_VECTOR_KERNEL2(max_char, u8, op_max)
PXM_VECTOR_KERNEL2(absdiff_char, u8, op_absdiff)
PXM_VECTOR_KERNEL2(bitand_char, u8, op_bitand)
PXM_VECTOR_KERNEL2(bitor_char, u8, op_bitor)
PXM_VECTOR_KERNEL2(bitxor_char, u8, op_bitxor)
PXM_VECTOR_KERNEL1(bitnot_char, u8, op_bitnot)
PXM_WIDE_KERNEL(lshift_char, op_lshift, pxm::shift_avx2(m, a, b, o, true))
PXM_WIDE_KERNEL(rshift_char, op_rshift, pxm::shift_avx2(m, a, b, o, false))
