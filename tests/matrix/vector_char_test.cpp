// Char kernels against references written from the operation tables: bytes 0..255, results
// reduced to their low 8 bits, saturation only for adds and subs, truth 255.
#include "vector_harness.h"

#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

using pxmtest::KernelCase;
using pxmtest::Reads;
using u8 = uint8_t;

// Runs char kernels against plain references that compute in int, where no sum, product or
// difference of two bytes overflows. This function brings the result back to a byte; % can give a
// negative rest, so 256 is added first and -100 becomes 156. A row of kCases ties a kernel to its
// reference and tells which inputs it reads, and both tests run once per row. The choice between
// the two kernel builds is a global switch, which the second test changes and must put back.
u8 byte(int v) { return static_cast<u8>(((v % 256) + 256) % 256); }
u8 truth(bool c) { return c ? 255 : 0; }

// Some rules are easy to miss. mult scales by 256, so 255 * 255 gives 254, not 255. Division by
// zero gives 0, but the rest of a division by zero gives the dividend. flipsub stops at 0 like
// subs, while sub wraps. avg rounds down, so 1 and 2 give 1. The pass-if rows, from eqp on, give
// the first input or 0, not 255.
const KernelCase<u8> kCases[] = {
    {"pass", pxm_op_vector_pass_char, Reads::In1, [](u8 a, u8) { return a; }},
    {"add", pxm_op_vector_add_char, Reads::Both, [](u8 a, u8 b) { return byte(a + b); }},
    {"adds", pxm_op_vector_adds_char, Reads::Both, [](u8 a, u8 b) { return byte(a + b > 255 ? 255 : a + b); }},
    {"sub", pxm_op_vector_sub_char, Reads::Both, [](u8 a, u8 b) { return byte(a - b); }},
    {"subs", pxm_op_vector_subs_char, Reads::Both, [](u8 a, u8 b) { return byte(a - b < 0 ? 0 : a - b); }},
    {"mult", pxm_op_vector_mult_char, Reads::Both, [](u8 a, u8 b) { return byte(a * b / 256); }},
    {"div", pxm_op_vector_div_char, Reads::Both, [](u8 a, u8 b) { return b == 0 ? u8{0} : byte(a / b); }},
    {"mod", pxm_op_vector_mod_char, Reads::Both, [](u8 a, u8 b) { return b == 0 ? a : byte(a % b); }},
    {"avg", pxm_op_vector_avg_char, Reads::Both, [](u8 a, u8 b) { return byte((a + b) / 2); }},
    {"min", pxm_op_vector_min_char, Reads::Both, [](u8 a, u8 b) { return a <= b ? a : b; }},
    {"max", pxm_op_vector_max_char, Reads::Both, [](u8 a, u8 b) { return a >= b ? a : b; }},
    {"absdiff", pxm_op_vector_absdiff_char, Reads::Both, [](u8 a, u8 b) { return byte(std::abs(a - b)); }},
    {"bitand", pxm_op_vector_bitand_char, Reads::Both, [](u8 a, u8 b) { return byte(a & b); }},
    {"bitor", pxm_op_vector_bitor_char, Reads::Both, [](u8 a, u8 b) { return byte(a | b); }},
    {"bitxor", pxm_op_vector_bitxor_char, Reads::Both, [](u8 a, u8 b) { return byte(a ^ b); }},
    {"bitnot", pxm_op_vector_bitnot_char, Reads::In1, [](u8 a, u8) { return byte(255 - a); }},
    {"lshift", pxm_op_vector_lshift_char, Reads::Both,
     [](u8 a, u8 b) {
         // Only the count modulo 32 matters: 33 shifts by one, while 8 to 31 clear the byte.
         // Shifting 200 left by one gives 400, of which 144 remains.
         const int s = b % 32;
         return s >= 8 ? u8{0} : byte(a * (1 << s));
     }},
    {"rshift", pxm_op_vector_rshift_char, Reads::Both,
     [](u8 a, u8 b) {
         // The count follows the same rule as for lshift: with b = 35 the shift is 3, and 200
         // becomes 25.
         const int s = b % 32;
         return s >= 8 ? u8{0} : byte(a / (1 << s));
     }},
    {"flipsub", pxm_op_vector_flipsub_char, Reads::Both, [](u8 a, u8 b) { return byte(b - a < 0 ? 0 : b - a); }},
    {"flipdiv", pxm_op_vector_flipdiv_char, Reads::Both, [](u8 a, u8 b) { return a == 0 ? u8{0} : byte(b / a); }},
    {"flipmod", pxm_op_vector_flipmod_char, Reads::Both, [](u8 a, u8 b) { return a == 0 ? b : byte(b % a); }},
    {"flippass", pxm_op_vector_flippass_char, Reads::In2, [](u8, u8 b) { return b; }},
    {"eq", pxm_op_vector_eq_char, Reads::Both, [](u8 a, u8 b) { return truth(a == b); }},
    {"neq", pxm_op_vector_neq_char, Reads::Both, [](u8 a, u8 b) { return truth(a != b); }},
    {"gt", pxm_op_vector_gt_char, Reads::Both, [](u8 a, u8 b) { return truth(a > b); }},
    {"gte", pxm_op_vector_gte_char, Reads::Both, [](u8 a, u8 b) { return truth(a >= b); }},
    {"lt", pxm_op_vector_lt_char, Reads::Both, [](u8 a, u8 b) { return truth(a < b); }},
    {"lte", pxm_op_vector_lte_char, Reads::Both, [](u8 a, u8 b) { return truth(a <= b); }},
    {"and", pxm_op_vector_and_char, Reads::Both, [](u8 a, u8 b) { return truth(a != 0 && b != 0); }},
    {"or", pxm_op_vector_or_char, Reads::Both, [](u8 a, u8 b) { return truth(a != 0 || b != 0); }},
    {"not", pxm_op_vector_not_char, Reads::In1, [](u8 a, u8) { return truth(a == 0); }},
    {"eqp", pxm_op_vector_eqp_char, Reads::Both, [](u8 a, u8 b) { return a == b ? a : u8{0}; }},
    {"neqp", pxm_op_vector_neqp_char, Reads::Both, [](u8 a, u8 b) { return a != b ? a : u8{0}; }},
    {"gtp", pxm_op_vector_gtp_char, Reads::Both, [](u8 a, u8 b) { return a > b ? a : u8{0}; }},
    {"gtep", pxm_op_vector_gtep_char, Reads::Both, [](u8 a, u8 b) { return a >= b ? a : u8{0}; }},
    {"ltp", pxm_op_vector_ltp_char, Reads::Both, [](u8 a, u8 b) { return a < b ? a : u8{0}; }},
    {"ltep", pxm_op_vector_ltep_char, Reads::Both, [](u8 a, u8 b) { return a <= b ? a : u8{0}; }},
};

class CharKernel : public ::testing::TestWithParam<KernelCase<u8>> {};

TEST_P(CharKernel, MatchesReferenceInEveryLoopShape) { pxmtest::check_kernel(GetParam()); }

// Every pair of bytes through the contiguous loops of both builds (the baseline and the one this
// processor picks), with a tail past the last whole vector, and through an output that starts
// one byte into input 1, which must give what the elements give in increasing order.
TEST_P(CharKernel, EveryPairAgreesInEveryBuild) {
    const KernelCase<u8> &c = GetParam();
    // 65536 elements hold the 256 * 256 pairs once; the 31 after them repeat the first pairs, with
    // b back at 0.
    const int32_t n = 65536 + 31;
    std::vector<u8> a(n), b(n), out(n);
    for (int32_t i = 0; i < n; ++i) {
        // The low byte of i goes to a and the next one to b, so i = 0x1234 gives the pair (0x34,
        // 0x12).
        a[i] = static_cast<u8>(i);
        b[i] = static_cast<u8>(i >> 8);
    }
    for (bool baseline : {true, false}) {
        pxm::vector_force_baseline(baseline);
        t_pxm_vector_arg r1{a.data(), 1}, r2{b.data(), 1}, ro{out.data(), 1};
        c.fn(n, nullptr, &r1, &r2, &ro);
        // Stops at the first wrong element, so a broken kernel gives one message per build and not
        // thousands.
        for (int32_t i = 0; i < n; ++i)
            if (out[i] != c.ref(a[i], b[i])) {
                ADD_FAILURE() << c.name << (baseline ? " baseline" : " processor's build") << ": (" << int(a[i]) << ", "
                              << int(b[i]) << ") gives " << int(out[i]) << ", expected " << int(c.ref(a[i], b[i]));
                break;
            }

        // Both start as copies, so a stays whole for the second build.
        std::vector<u8> shifted(a), expected(a);
        // Each result is the next element's input, which a loop that loads a block before storing
        // would miss. For not, a starts 0, 1, 2, 3 and the result must be 0, 255, 0, 255; from the
        // old bytes the fourth would be 0.
        for (int32_t i = 0; i + 1 < n; ++i) expected[i + 1] = c.ref(expected[i], b[i]);
        t_pxm_vector_arg s1{shifted.data(), 1}, s2{b.data(), 1}, so{shifted.data() + 1, 1};
        // One element fewer, because the output starts at index 1 and its last write must land on
        // index n - 1.
        c.fn(n - 1, nullptr, &s1, &s2, &so);
        EXPECT_EQ(shifted, expected) << c.name << (baseline ? " baseline" : " processor's build") << ", overlapping";
    }
    // The switch outlives this test, so it must be false again whatever the loop ended on, or
    // later tests would run only the baseline.
    pxm::vector_force_baseline(false);
}

// Adding a row to kCases is enough to have both tests run on a new kernel.
INSTANTIATE_TEST_SUITE_P(Vector, CharKernel, ::testing::ValuesIn(kCases), pxmtest::case_name<u8>);

}  // namespace
