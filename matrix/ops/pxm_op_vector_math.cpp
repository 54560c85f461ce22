// Floating-point math kernels: each element is widened to double, passed to the standard
// double-precision routine (or the formula given for it) and rounded once when stored. No
// argument is checked: out-of-domain values give the IEEE results of the routines.
#include <cmath>

#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

// The kernel macros below name these static members, so the struct holds no state. The braces in
// double{a} make each call choose the double overload of the std function, even for float cells,
// and reject integer cell types at compile time as a narrowing conversion.
template <class T>
struct MathOps {
    // Stays in floating point throughout, so large values, infinities and NaN need no integer
    // range; -2.5 gives -3.
    static T floor(T a) { return static_cast<T>(std::floor(double{a})); }
    static T ceil(T a) { return static_cast<T>(std::ceil(double{a})); }
    // Goes through the project's helper and not std::round, so the helper decides how halves and
    // large values come out.
    static T round(T a) { return static_cast<T>(pxm::pxm_round_int32(double{a})); }
    static T trunc(T a) { return static_cast<T>(pxm::pxm_trunc_int32(double{a})); }
    static T sqrt(T a) { return static_cast<T>(std::sqrt(double{a})); }
    // A float32 result can overflow on the store although the double did not: exp(100) is about
    // 2.7e43, beyond the float range, and becomes infinity.
    static T exp(T a) { return static_cast<T>(std::exp(double{a})); }
    static T exp2(T a) { return static_cast<T>(std::pow(2.0, double{a})); }
    // Zero gives minus infinity and a negative value gives NaN.
    static T log(T a) { return static_cast<T>(std::log(double{a})); }
    // A quotient of two rounded logarithms, so a float64 power of two may land one step beside the
    // whole number. Changing to std::log2 could change stored bits.
    static T log2(T a) { return static_cast<T>(std::log(double{a}) / std::log(2.0)); }
    static T log10(T a) { return static_cast<T>(std::log10(double{a})); }
    static T sin(T a) { return static_cast<T>(std::sin(double{a})); }
    static T cos(T a) { return static_cast<T>(std::cos(double{a})); }
    static T tan(T a) { return static_cast<T>(std::tan(double{a})); }
    static T asin(T a) { return static_cast<T>(std::asin(double{a})); }
    static T acos(T a) { return static_cast<T>(std::acos(double{a})); }
    static T atan(T a) { return static_cast<T>(std::atan(double{a})); }
    static T sinh(T a) { return static_cast<T>(std::sinh(double{a})); }
    static T cosh(T a) { return static_cast<T>(std::cosh(double{a})); }
    static T tanh(T a) { return static_cast<T>(std::tanh(double{a})); }
    static T asinh(T a) { return static_cast<T>(pxm::pxm_asinh_formula(double{a})); }
    static T acosh(T a) { return static_cast<T>(pxm::pxm_acosh_formula(double{a})); }
    static T atanh(T a) { return static_cast<T>(pxm::pxm_atanh_formula(double{a})); }
    // The first input is the base and the second the exponent. An exponent of 0 gives 1 even for a
    // NaN base; a negative finite base with a fractional exponent gives NaN.
    static T pow(T a, T b) { return static_cast<T>(std::pow(double{a}, double{b})); }
    // The first input is the y coordinate and the second is x, so (1, 0) gives pi/2.
    static T atan2(T a, T b) { return static_cast<T>(std::atan2(double{a}, double{b})); }
    static T hypot(T a, T b) { return static_cast<T>(std::hypot(double{a}, double{b})); }
};

}  // namespace

// The word becomes the end of the kernel name and T its cell type, so the two must agree: floor
// with float32 defines pxm_op_vector_floor_float32. A new function needs both a MathOps member and
// a line here.
#define PXM_MATH_KERNELS(word, T)                                \
    PXM_VECTOR_KERNEL1(floor_##word, T, MathOps<T>::floor)       \
    PXM_VECTOR_KERNEL1(ceil_##word, T, MathOps<T>::ceil)         \
    PXM_VECTOR_KERNEL1(round_##word, T, MathOps<T>::round)       \
    PXM_VECTOR_KERNEL1(trunc_##word, T, MathOps<T>::trunc)       \
    PXM_VECTOR_KERNEL1(sqrt_##word, T, MathOps<T>::sqrt)         \
    PXM_VECTOR_KERNEL1(exp_##word, T, MathOps<T>::exp)           \
    PXM_VECTOR_KERNEL1(exp2_##word, T, MathOps<T>::exp2)         \
    PXM_VECTOR_KERNEL1(log_##word, T, MathOps<T>::log)           \
    PXM_VECTOR_KERNEL1(log2_##word, T, MathOps<T>::log2)         \
    PXM_VECTOR_KERNEL1(log10_##word, T, MathOps<T>::log10)       \
    PXM_VECTOR_KERNEL1(sin_##word, T, MathOps<T>::sin)           \
    PXM_VECTOR_KERNEL1(cos_##word, T, MathOps<T>::cos)           \
    PXM_VECTOR_KERNEL1(tan_##word, T, MathOps<T>::tan)           \
    PXM_VECTOR_KERNEL1(asin_##word, T, MathOps<T>::asin)         \
    PXM_VECTOR_KERNEL1(acos_##word, T, MathOps<T>::acos)         \
    PXM_VECTOR_KERNEL1(atan_##word, T, MathOps<T>::atan)         \
    PXM_VECTOR_KERNEL1(sinh_##word, T, MathOps<T>::sinh)         \
    PXM_VECTOR_KERNEL1(cosh_##word, T, MathOps<T>::cosh)         \
    PXM_VECTOR_KERNEL1(tanh_##word, T, MathOps<T>::tanh)         \
    PXM_VECTOR_KERNEL1(asinh_##word, T, MathOps<T>::asinh)       \
    PXM_VECTOR_KERNEL1(acosh_##word, T, MathOps<T>::acosh)       \
    PXM_VECTOR_KERNEL1(atanh_##word, T, MathOps<T>::atanh)       \
    PXM_VECTOR_KERNEL2(pow_##word, T, MathOps<T>::pow)           \
    PXM_VECTOR_KERNEL2(atan2_##word, T, MathOps<T>::atan2)       \
    PXM_VECTOR_KERNEL2(hypot_##word, T, MathOps<T>::hypot)

// Both cell types are wider than a byte, so the contiguous loops of these kernels use the baseline
// build even where AVX2 is present.
PXM_MATH_KERNELS(float32, float)
PXM_MATH_KERNELS(float64, double)
