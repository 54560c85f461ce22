// Arithmetic kernels on float32 and float64 cells. Each value is widened to double, the
// operation is computed there and the result is rounded once when stored; min, max and abs
// pick one of their inputs and store it unchanged.
#include "matrix/ops/pxm_op_vector_internal.h"
#include "matrix/ops/pxm_op_vector_loop.h"
#include "pxm_math.h"

namespace {

template <class T>
struct FloatOps {
    static T pass(T a) { return a; }
    static T add(T a, T b) { return static_cast<T>(double{a} + double{b}); }
    static T sub(T a, T b) { return static_cast<T>(double{a} - double{b}); }
    static T mult(T a, T b) { return static_cast<T>(double{a} * double{b}); }
    // A zero divisor of either sign gives 0; a NaN divisor gives NaN.
    static T div(T a, T b) { return double{b} == 0.0 ? T(0) : static_cast<T>(double{a} / double{b}); }
    static T avg(T a, T b) { return static_cast<T>((double{a} + double{b}) * 0.5); }
    // Equal values and NaNs give b.
    static T min(T a, T b) { return b > a ? a : b; }
    static T max(T a, T b) { return b < a ? a : b; }
    static T abs(T a) { return a < T(0) ? -a : a; }
    static T absdiff(T a, T b) {
        const double d = double{a} - double{b};
        return static_cast<T>(d < 0.0 ? -d : d);
    }
    static T mod(T a, T b) { return static_cast<T>(pxm_math_fmod(a, b)); }
    static T fold(T a, T b) { return static_cast<T>(pxm_math_fold(a, 0.0, b)); }
    static T wrap(T a, T b) { return static_cast<T>(pxm_math_wrap(a, 0.0, b)); }
};

using F32 = FloatOps<float>;
using F64 = FloatOps<double>;

}  // namespace

PXM_VECTOR_KERNEL1(pass_float32, float, F32::pass)
PXM_VECTOR_KERNEL2(add_float32, float, F32::add)
PXM_VECTOR_KERNEL2(sub_float32, float, F32::sub)
PXM_VECTOR_KERNEL2(mult_float32, float, F32::mult)
PXM_VECTOR_KERNEL2(div_float32, float, F32::div)
PXM_VECTOR_KERNEL2(avg_float32, float, F32::avg)
PXM_VECTOR_KERNEL2(min_float32, float, F32::min)
PXM_VECTOR_KERNEL2(max_float32, float, F32::max)
PXM_VECTOR_KERNEL1(abs_float32, float, F32::abs)
PXM_VECTOR_KERNEL2(absdiff_float32, float, F32::absdiff)
PXM_VECTOR_KERNEL2(mod_float32, float, F32::mod)
PXM_VECTOR_KERNEL2(fold_float32, float, F32::fold)
PXM_VECTOR_KERNEL2(wrap_float32, float, F32::wrap)

PXM_VECTOR_KERNEL1(pass_float64, double, F64::pass)
PXM_VECTOR_KERNEL2(add_float64, double, F64::add)
PXM_VECTOR_KERNEL2(sub_float64, double, F64::sub)
PXM_VECTOR_KERNEL2(mult_float64, double, F64::mult)
PXM_VECTOR_KERNEL2(div_float64, double, F64::div)
PXM_VECTOR_KERNEL2(avg_float64, double, F64::avg)
PXM_VECTOR_KERNEL2(min_float64, double, F64::min)
PXM_VECTOR_KERNEL2(max_float64, double, F64::max)
PXM_VECTOR_KERNEL1(abs_float64, double, F64::abs)
PXM_VECTOR_KERNEL2(absdiff_float64, double, F64::absdiff)
PXM_VECTOR_KERNEL2(mod_float64, double, F64::mod)
PXM_VECTOR_KERNEL2(fold_float64, double, F64::fold)
PXM_VECTOR_KERNEL2(wrap_float64, double, F64::wrap)
