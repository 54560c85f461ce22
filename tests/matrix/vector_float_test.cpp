// Float32 and float64 kernels of arithmetic, comparison, logic and pass-if, and the internal
// mod, fold and wrap kernels, against references written from the operation tables.
#include "float_reference.h"
#include "matrix/ops/pxm_op_vector_internal.h"
#include "vector_harness.h"

namespace {

using pxmtest::KernelCase;
using pxmtest::Reads;

// Compares float32 and float64 kernels with one set of references, written once as a template. The
// references of arithmetic compute in double and come through this function, so a float32 result
// is rounded to its type once, at the end. The macro lists the kernels of one type in a fixed
// order, float_cases joins them by position to names and references, and the two suites hand the
// resulting cases to the shared harness check.
template <class T>
T r(double v) {
    return static_cast<T>(v);
}

// Only the position links a kernel to its reference, so k must point to 32 kernels in the order of
// PXM_FLOAT_KERNELS. A shifted entry would still compile and be compared with the reference of
// another operation.
template <class T>
std::vector<KernelCase<T>> float_cases(t_pxm_op_vector_kernel *const *k) {
    // Equal values and NaN decide the form of several references. min and max give b when the
    // inputs are equal or either is NaN, so swapping the operands of a comparison changes the
    // result. Division by zero, of either sign, gives 0 and not infinity. Truth is 1 here, not
    // 255. NaN differs from itself, so neq gives 1 for two NaNs and neqp passes a on; it also
    // counts as true for and and or, since it is not equal to 0.
    std::vector<KernelCase<T>> c = {
        {"pass", k[0], Reads::In1, [](T a, T) { return a; }},
        {"add", k[1], Reads::Both, [](T a, T b) { return r<T>(double(a) + double(b)); }},
        {"sub", k[2], Reads::Both, [](T a, T b) { return r<T>(double(a) - double(b)); }},
        {"mult", k[3], Reads::Both, [](T a, T b) { return r<T>(double(a) * double(b)); }},
        {"div", k[4], Reads::Both, [](T a, T b) { return b == 0 ? T(0) : r<T>(double(a) / double(b)); }},
        {"avg", k[5], Reads::Both, [](T a, T b) { return r<T>((double(a) + double(b)) * 0.5); }},
        {"min", k[6], Reads::Both, [](T a, T b) { return b > a ? a : b; }},
        {"max", k[7], Reads::Both, [](T a, T b) { return b < a ? a : b; }},
        {"abs", k[8], Reads::In1, [](T a, T) { return a < 0 ? -a : a; }},
        {"absdiff", k[9], Reads::Both,
         [](T a, T b) { return r<T>(double(a) - double(b) < 0 ? double(b) - double(a) : double(a) - double(b)); }},
        {"mod", k[10], Reads::Both, [](T a, T b) { return r<T>(pxmtest::ref_fmod(a, b)); }},
        {"fold", k[11], Reads::Both, [](T a, T b) { return r<T>(pxmtest::ref_fold(a, 0, b)); }},
        {"wrap", k[12], Reads::Both, [](T a, T b) { return r<T>(pxmtest::ref_wrap(a, 0, b)); }},
        {"flipsub", k[13], Reads::Both, [](T a, T b) { return r<T>(double(b) - double(a)); }},
        {"flipdiv", k[14], Reads::Both, [](T a, T b) { return a == 0 ? T(0) : r<T>(double(b) / double(a)); }},
        {"flipmod", k[15], Reads::Both, [](T a, T b) { return r<T>(pxmtest::ref_fmod(b, a)); }},
        {"flippass", k[16], Reads::In2, [](T, T b) { return b; }},
        {"eq", k[17], Reads::Both, [](T a, T b) { return a == b ? T(1) : T(0); }},
        {"neq", k[18], Reads::Both, [](T a, T b) { return a != b ? T(1) : T(0); }},
        {"gt", k[19], Reads::Both, [](T a, T b) { return a > b ? T(1) : T(0); }},
        {"gte", k[20], Reads::Both, [](T a, T b) { return a >= b ? T(1) : T(0); }},
        {"lt", k[21], Reads::Both, [](T a, T b) { return a < b ? T(1) : T(0); }},
        {"lte", k[22], Reads::Both, [](T a, T b) { return a <= b ? T(1) : T(0); }},
        {"and", k[23], Reads::Both, [](T a, T b) { return a != 0 && b != 0 ? T(1) : T(0); }},
        {"or", k[24], Reads::Both, [](T a, T b) { return a != 0 || b != 0 ? T(1) : T(0); }},
        {"not", k[25], Reads::In1, [](T a, T) { return a == 0 ? T(1) : T(0); }},
        {"eqp", k[26], Reads::Both, [](T a, T b) { return a == b ? a : T(0); }},
        {"neqp", k[27], Reads::Both, [](T a, T b) { return a != b ? a : T(0); }},
        {"gtp", k[28], Reads::Both, [](T a, T b) { return a > b ? a : T(0); }},
        {"gtep", k[29], Reads::Both, [](T a, T b) { return a >= b ? a : T(0); }},
        {"ltp", k[30], Reads::Both, [](T a, T b) { return a < b ? a : T(0); }},
        {"ltep", k[31], Reads::Both, [](T a, T b) { return a <= b ? a : T(0); }},
    };
    return c;
}

// Pastes the type name onto 32 kernel names, from pass at index 0 to ltep at 31. float_cases reads
// them by these indexes, so a new operator goes at the end, or the indexes after it must be
// renumbered there.
#define PXM_FLOAT_KERNELS(w)                                                                                    \
    {                                                                                                           \
        pxm_op_vector_pass_##w, pxm_op_vector_add_##w, pxm_op_vector_sub_##w, pxm_op_vector_mult_##w,           \
            pxm_op_vector_div_##w, pxm_op_vector_avg_##w, pxm_op_vector_min_##w, pxm_op_vector_max_##w,         \
            pxm_op_vector_abs_##w, pxm_op_vector_absdiff_##w, pxm_op_vector_mod_##w, pxm_op_vector_fold_##w,    \
            pxm_op_vector_wrap_##w, pxm_op_vector_flipsub_##w, pxm_op_vector_flipdiv_##w,                       \
            pxm_op_vector_flipmod_##w, pxm_op_vector_flippass_##w, pxm_op_vector_eq_##w, pxm_op_vector_neq_##w, \
            pxm_op_vector_gt_##w, pxm_op_vector_gte_##w, pxm_op_vector_lt_##w, pxm_op_vector_lte_##w,           \
            pxm_op_vector_and_##w, pxm_op_vector_or_##w, pxm_op_vector_not_##w, pxm_op_vector_eqp_##w,          \
            pxm_op_vector_neqp_##w, pxm_op_vector_gtp_##w, pxm_op_vector_gtep_##w, pxm_op_vector_ltp_##w,       \
            pxm_op_vector_ltep_##w                                                                              \
    }

// Both arrays have the same element type whatever cells their kernels work on, so the compiler
// cannot tell them apart.
t_pxm_op_vector_kernel *const kFloat32[] = PXM_FLOAT_KERNELS(float32);
t_pxm_op_vector_kernel *const kFloat64[] = PXM_FLOAT_KERNELS(float64);

// A fixture takes one parameter type, and the cases for float and double are different types,
// hence two classes and two copies of the test.
class Float32Kernel : public ::testing::TestWithParam<KernelCase<float>> {};
class Float64Kernel : public ::testing::TestWithParam<KernelCase<double>> {};

TEST_P(Float32Kernel, MatchesReferenceInEveryLoopShape) { pxmtest::check_kernel(GetParam()); }
TEST_P(Float64Kernel, MatchesReferenceInEveryLoopShape) { pxmtest::check_kernel(GetParam()); }

// The template argument and the array must name the same type. float_cases<double>(kFloat32) would
// compile, yet hand buffers of 8-byte elements to kernels that work on 4-byte ones.
INSTANTIATE_TEST_SUITE_P(Vector, Float32Kernel, ::testing::ValuesIn(float_cases<float>(kFloat32)),
                         pxmtest::case_name<float>);
INSTANTIATE_TEST_SUITE_P(Vector, Float64Kernel, ::testing::ValuesIn(float_cases<double>(kFloat64)),
                         pxmtest::case_name<double>);

}  // namespace
