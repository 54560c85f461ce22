// Float math kernels against the standard double routines and the formulas of the function
// table, each result rounded once to the cell type.
#include "float_reference.h"
#include "vector_harness.h"

namespace {

using pxmtest::KernelCase;
using pxmtest::Reads;

// The one place where a reference is rounded to the cell type. The formulas run wholly in double,
// and for T = double the cast changes nothing. With IEEE conversion a result beyond the float
// range becomes infinity: exp(100), about 2.7e43, does so for float.
template <class T>
T r(double v) {
    return static_cast<T>(v);
}

// Pastes the type suffix onto the kernel names and yields an initializer list. The order is a
// contract with math_cases, which picks kernels by position, from k[0] for floor to k[24] for
// hypot. A new kernel must go in at the same place in both.
#define PXM_MATH_LIST(w)                                                                                        \
    {                                                                                                           \
        pxm_op_vector_floor_##w, pxm_op_vector_ceil_##w, pxm_op_vector_round_##w, pxm_op_vector_trunc_##w,      \
            pxm_op_vector_sqrt_##w, pxm_op_vector_exp_##w, pxm_op_vector_exp2_##w, pxm_op_vector_log_##w,       \
            pxm_op_vector_log2_##w, pxm_op_vector_log10_##w, pxm_op_vector_sin_##w, pxm_op_vector_cos_##w,      \
            pxm_op_vector_tan_##w, pxm_op_vector_asin_##w, pxm_op_vector_acos_##w, pxm_op_vector_atan_##w,      \
            pxm_op_vector_sinh_##w, pxm_op_vector_cosh_##w, pxm_op_vector_tanh_##w, pxm_op_vector_asinh_##w,    \
            pxm_op_vector_acosh_##w, pxm_op_vector_atanh_##w, pxm_op_vector_pow_##w, pxm_op_vector_atan2_##w,   \
            pxm_op_vector_hypot_##w                                                                             \
    }

// k must hold 25 kernels in the order of PXM_MATH_LIST. The kernels share one type, so a swapped
// pair would still compile and just be compared with the wrong reference. The written-out formulas
// for log2, asinh, acosh and atanh are deliberate parts of the expected bits: the library
// functions can differ in the last bit or more. For -1e10 the asinh formula takes log(0) and
// expects -infinity, where std::asinh gives about -23.7.
template <class T>
std::vector<KernelCase<T>> math_cases(t_pxm_op_vector_kernel *const *k) {
    return {
        {"floor", k[0], Reads::In1, [](T a, T) { return r<T>(std::floor(double(a))); }},
        {"ceil", k[1], Reads::In1, [](T a, T) { return r<T>(std::ceil(double(a))); }},
        {"round", k[2], Reads::In1, [](T a, T) { return r<T>(pxmtest::ref_round32(a)); }},
        {"trunc", k[3], Reads::In1, [](T a, T) { return r<T>(pxmtest::ref_trunc32(a)); }},
        {"sqrt", k[4], Reads::In1, [](T a, T) { return r<T>(std::sqrt(double(a))); }},
        {"exp", k[5], Reads::In1, [](T a, T) { return r<T>(std::exp(double(a))); }},
        {"exp2", k[6], Reads::In1, [](T a, T) { return r<T>(std::pow(2.0, double(a))); }},
        {"log", k[7], Reads::In1, [](T a, T) { return r<T>(std::log(double(a))); }},
        {"log2", k[8], Reads::In1, [](T a, T) { return r<T>(std::log(double(a)) / std::log(2.0)); }},
        {"log10", k[9], Reads::In1, [](T a, T) { return r<T>(std::log10(double(a))); }},
        {"sin", k[10], Reads::In1, [](T a, T) { return r<T>(std::sin(double(a))); }},
        {"cos", k[11], Reads::In1, [](T a, T) { return r<T>(std::cos(double(a))); }},
        {"tan", k[12], Reads::In1, [](T a, T) { return r<T>(std::tan(double(a))); }},
        {"asin", k[13], Reads::In1, [](T a, T) { return r<T>(std::asin(double(a))); }},
        {"acos", k[14], Reads::In1, [](T a, T) { return r<T>(std::acos(double(a))); }},
        {"atan", k[15], Reads::In1, [](T a, T) { return r<T>(std::atan(double(a))); }},
        {"sinh", k[16], Reads::In1, [](T a, T) { return r<T>(std::sinh(double(a))); }},
        {"cosh", k[17], Reads::In1, [](T a, T) { return r<T>(std::cosh(double(a))); }},
        {"tanh", k[18], Reads::In1, [](T a, T) { return r<T>(std::tanh(double(a))); }},
        {"asinh", k[19], Reads::In1,
         [](T a, T) { return r<T>(std::log(double(a) + std::sqrt(double(a) * double(a) + 1))); }},
        {"acosh", k[20], Reads::In1,
         [](T a, T) { return r<T>(std::log(double(a) + std::sqrt(double(a) * double(a) - 1))); }},
        {"atanh", k[21], Reads::In1,
         [](T a, T) { return r<T>(0.5 * std::log((1 + double(a)) / (1 - double(a)))); }},
        {"pow", k[22], Reads::Both, [](T a, T b) { return r<T>(std::pow(double(a), double(b))); }},
        {"atan2", k[23], Reads::Both, [](T a, T b) { return r<T>(std::atan2(double(a), double(b))); }},
        {"hypot", k[24], Reads::Both, [](T a, T b) { return r<T>(std::hypot(double(a), double(b))); }},
    };
}

// Both arrays come from the same macro, so an index means the same operation for either cell type.
t_pxm_op_vector_kernel *const kFloat32[] = PXM_MATH_LIST(float32);
t_pxm_op_vector_kernel *const kFloat64[] = PXM_MATH_LIST(float64);

// The parameter type differs with the cell type, hence one fixture for each.
class Float32Math : public ::testing::TestWithParam<KernelCase<float>> {};
class Float64Math : public ::testing::TestWithParam<KernelCase<double>> {};

// check_kernel takes the cell type from the parameter, so the same inputs and shapes logic serves
// float and double.
TEST_P(Float32Math, MatchesReferenceInEveryLoopShape) { pxmtest::check_kernel(GetParam()); }
TEST_P(Float64Math, MatchesReferenceInEveryLoopShape) { pxmtest::check_kernel(GetParam()); }

// math_cases returns a temporary vector; ValuesIn copies the rows, so they outlive it. The row
// names are string literals and stay valid as well.
INSTANTIATE_TEST_SUITE_P(Vector, Float32Math, ::testing::ValuesIn(math_cases<float>(kFloat32)),
                         pxmtest::case_name<float>);
INSTANTIATE_TEST_SUITE_P(Vector, Float64Math, ::testing::ValuesIn(math_cases<double>(kFloat64)),
                         pxmtest::case_name<double>);

}  // namespace
