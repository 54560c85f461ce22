// Long kernels against references written from the operation tables, computed in 64 bits and
// reduced modulo 2^32. INT32_MIN / -1 stores INT32_MIN and INT32_MIN mod -1 stores 0.
#include "vector_harness.h"

namespace {

using pxmtest::KernelCase;
using pxmtest::Reads;
using i32 = int32_t;
using i64 = int64_t;

// Keeps the low 32 bits and reads them as a signed number: 2147483647 + 1 is 2147483648 in 64 bits
// and comes back as -2147483648. The sums and products below fit in 64 bits, so wrapping happens
// here and not as signed overflow.
i32 wrap32(i64 v) { return static_cast<i32>(static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu)); }
// d must be positive. C++ division drops the fraction toward zero, so the negative branch rounds
// the magnitude up instead: -7 over 2 gives -((7 + 1) / 2) = -4, while -8 over 2 stays -4.
i64 floor_div(i64 a, i64 d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }
i32 truth(bool c) { return c ? 1 : 0; }

// Truncates toward zero, so -7 / 2 is -3, and a zero divisor gives 0. The 64-bit dividend keeps
// INT32_MIN / -1 defined.
i32 ref_div(i32 a, i32 b) { return b == 0 ? 0 : wrap32(i64{a} / b); }
// A zero divisor returns a unchanged. Otherwise the remainder takes the sign of a: -7 mod 3 is -1.
i32 ref_mod(i32 a, i32 b) { return b == 0 ? a : wrap32(i64{a} % b); }
i32 ref_sub(i32 a, i32 b) { return wrap32(i64{a} - b); }

// The flip rows call the same references with the operands swapped. avg wraps the sum before
// halving it downward: 2147483647 with itself sums to -2 and gives -1. Shift counts are taken as
// unsigned modulo 32, so 33 shifts by 1 and -1 by 31, and rshift rounds down: -7 by 1 gives -4.
// The rows ending in p keep a where the comparison holds and store 0 elsewhere.
const KernelCase<i32> kCases[] = {
    {"pass", pxm_op_vector_pass_long, Reads::In1, [](i32 a, i32) { return a; }},
    {"add", pxm_op_vector_add_long, Reads::Both, [](i32 a, i32 b) { return wrap32(i64{a} + b); }},
    {"sub", pxm_op_vector_sub_long, Reads::Both, ref_sub},
    {"mult", pxm_op_vector_mult_long, Reads::Both, [](i32 a, i32 b) { return wrap32(i64{a} * b); }},
    {"div", pxm_op_vector_div_long, Reads::Both, ref_div},
    {"mod", pxm_op_vector_mod_long, Reads::Both, ref_mod},
    {"avg", pxm_op_vector_avg_long, Reads::Both, [](i32 a, i32 b) { return wrap32(floor_div(wrap32(i64{a} + b), 2)); }},
    {"min", pxm_op_vector_min_long, Reads::Both, [](i32 a, i32 b) { return a <= b ? a : b; }},
    {"max", pxm_op_vector_max_long, Reads::Both, [](i32 a, i32 b) { return a >= b ? a : b; }},
    {"abs", pxm_op_vector_abs_long, Reads::In1, [](i32 a, i32) { return a < 0 ? wrap32(-i64{a}) : a; }},
    {"absdiff", pxm_op_vector_absdiff_long, Reads::Both,
     [](i32 a, i32 b) {
         // The difference wraps before its sign is tested. For 2147483647 and -1 it becomes
         // INT32_MIN, whose negation wraps to INT32_MIN again, so the expected result can be
         // negative.
         const i32 d = wrap32(i64{a} - b);
         return d < 0 ? wrap32(-i64{d}) : d;
     }},
    {"bitand", pxm_op_vector_bitand_long, Reads::Both, [](i32 a, i32 b) { return a & b; }},
    {"bitor", pxm_op_vector_bitor_long, Reads::Both, [](i32 a, i32 b) { return a | b; }},
    {"bitxor", pxm_op_vector_bitxor_long, Reads::Both, [](i32 a, i32 b) { return a ^ b; }},
    {"bitnot", pxm_op_vector_bitnot_long, Reads::In1, [](i32 a, i32) { return wrap32(-i64{a} - 1); }},
    {"lshift", pxm_op_vector_lshift_long, Reads::Both,
     [](i32 a, i32 b) { return wrap32(i64{a} * (i64{1} << (static_cast<uint32_t>(b) % 32u))); }},
    {"rshift", pxm_op_vector_rshift_long, Reads::Both,
     [](i32 a, i32 b) { return wrap32(floor_div(a, i64{1} << (static_cast<uint32_t>(b) % 32u))); }},
    {"flipsub", pxm_op_vector_flipsub_long, Reads::Both, [](i32 a, i32 b) { return ref_sub(b, a); }},
    {"flipdiv", pxm_op_vector_flipdiv_long, Reads::Both, [](i32 a, i32 b) { return ref_div(b, a); }},
    {"flipmod", pxm_op_vector_flipmod_long, Reads::Both, [](i32 a, i32 b) { return ref_mod(b, a); }},
    {"flippass", pxm_op_vector_flippass_long, Reads::In2, [](i32, i32 b) { return b; }},
    {"eq", pxm_op_vector_eq_long, Reads::Both, [](i32 a, i32 b) { return truth(a == b); }},
    {"neq", pxm_op_vector_neq_long, Reads::Both, [](i32 a, i32 b) { return truth(a != b); }},
    {"gt", pxm_op_vector_gt_long, Reads::Both, [](i32 a, i32 b) { return truth(a > b); }},
    {"gte", pxm_op_vector_gte_long, Reads::Both, [](i32 a, i32 b) { return truth(a >= b); }},
    {"lt", pxm_op_vector_lt_long, Reads::Both, [](i32 a, i32 b) { return truth(a < b); }},
    {"lte", pxm_op_vector_lte_long, Reads::Both, [](i32 a, i32 b) { return truth(a <= b); }},
    {"and", pxm_op_vector_and_long, Reads::Both, [](i32 a, i32 b) { return truth(a != 0 && b != 0); }},
    {"or", pxm_op_vector_or_long, Reads::Both, [](i32 a, i32 b) { return truth(a != 0 || b != 0); }},
    {"not", pxm_op_vector_not_long, Reads::In1, [](i32 a, i32) { return truth(a == 0); }},
    {"eqp", pxm_op_vector_eqp_long, Reads::Both, [](i32 a, i32 b) { return a == b ? a : 0; }},
    {"neqp", pxm_op_vector_neqp_long, Reads::Both, [](i32 a, i32 b) { return a != b ? a : 0; }},
    {"gtp", pxm_op_vector_gtp_long, Reads::Both, [](i32 a, i32 b) { return a > b ? a : 0; }},
    {"gtep", pxm_op_vector_gtep_long, Reads::Both, [](i32 a, i32 b) { return a >= b ? a : 0; }},
    {"ltp", pxm_op_vector_ltp_long, Reads::Both, [](i32 a, i32 b) { return a < b ? a : 0; }},
    {"ltep", pxm_op_vector_ltep_long, Reads::Both, [](i32 a, i32 b) { return a <= b ? a : 0; }},
};

// Holds no state; it ties the tests to the row type of kCases.
class LongKernel : public ::testing::TestWithParam<KernelCase<i32>> {};

// Runs once for each row, so a broken kernel fails under its own name.
TEST_P(LongKernel, MatchesReferenceInEveryLoopShape) { pxmtest::check_kernel(GetParam()); }

// The last argument turns a row's name into the test's suffix, as in
// LongKernel.MatchesReferenceInEveryLoopShape/add.
INSTANTIATE_TEST_SUITE_P(Vector, LongKernel, ::testing::ValuesIn(kCases), pxmtest::case_name<i32>);

}  // namespace
