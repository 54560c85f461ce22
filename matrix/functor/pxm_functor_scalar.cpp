// Separable functors from their one-value function (a sum or a product over the coordinates) and
// fixed-point functors from a 65536-entry table. A count of 0 or less stands for the one
// coordinate 0, so nothing is read from a caller that gave no coordinates.
#include "pxm_functor.h"
#include "matrix/functor/pxm_fixed.h"

namespace {

using pxm::fixed_mul12;
using pxm::wrap_add;

// The coordinates to fold: v itself, or the one coordinate 0 for a count of 0 or less.
template <typename T> struct Coords {
    Coords(int32_t n, const T *v) : n(n > 0 ? n : 1), v(n > 0 ? v : &zero) {}
    int32_t n;
    const T *v;
    T zero = T(0);
};

template <typename T, typename F, typename Join> T fold(void *x, int32_t n, const T *v, F f, Join join) {
    const Coords<T> c(n, v);
    T r = f(x, c.v[0]);
    for (int32_t i = 1; i < c.n; ++i) r = join(f(x, c.v[i]), r);
    return r;
}

int32_t clip_index(int32_t v) { return v < 0 ? 0 : (v > 65535 ? 65535 : v); }
int32_t wrap_index(int32_t v) { return v & 0xFFFF; }

template <typename Index, typename Join>
int32_t table_fold(int32_t n, const int32_t *v, const int32_t *table, Index index, Join join) {
    const Coords<int32_t> c(n, v);
    int32_t r = table[index(c.v[0])];
    for (int32_t i = 1; i < c.n; ++i) r = join(table[index(c.v[i])], r);
    return r;
}

// Each partial result rounded to its form: float32 sums and products round after every step.
template <typename T> T add(T a, T b) { return a + b; }
template <typename T> T mul(T a, T b) { return a * b; }

}  // namespace

extern "C" {

PXM_API double pxm_functor_eval_float64_with_scalar_sum(void *x, int32_t n, const double *v,
                                                        t_pxm_functor_float64_fn f) {
    return fold(x, n, v, f, add<double>);
}

PXM_API float pxm_functor_eval_float32_with_scalar_sum(void *x, int32_t n, const float *v,
                                                       t_pxm_functor_float32_fn f) {
    return fold(x, n, v, f, add<float>);
}

PXM_API int32_t pxm_functor_eval_fixed_with_scalar_sum(void *x, int32_t n, const int32_t *v,
                                                       t_pxm_functor_fixed_fn f) {
    return fold(x, n, v, f, wrap_add);
}

PXM_API double pxm_functor_eval_float64_with_scalar_product(void *x, int32_t n, const double *v,
                                                            t_pxm_functor_float64_fn f) {
    return fold(x, n, v, f, mul<double>);
}

PXM_API float pxm_functor_eval_float32_with_scalar_product(void *x, int32_t n, const float *v,
                                                           t_pxm_functor_float32_fn f) {
    return fold(x, n, v, f, mul<float>);
}

PXM_API int32_t pxm_functor_eval_fixed_with_scalar_product(void *x, int32_t n, const int32_t *v,
                                                           t_pxm_functor_fixed_fn f) {
    return fold(x, n, v, f, fixed_mul12);
}

PXM_API int32_t pxm_functor_eval_fixed_with_lut_clip_sum(void *, int32_t n, const int32_t *v, const int32_t *table) {
    return table_fold(n, v, table, clip_index, wrap_add);
}

PXM_API int32_t pxm_functor_eval_fixed_with_lut_clip_product(void *, int32_t n, const int32_t *v,
                                                             const int32_t *table) {
    return table_fold(n, v, table, clip_index, fixed_mul12);
}

PXM_API int32_t pxm_functor_eval_fixed_with_lut_wrap_sum(void *, int32_t n, const int32_t *v, const int32_t *table) {
    return table_fold(n, v, table, wrap_index, wrap_add);
}

PXM_API int32_t pxm_functor_eval_fixed_with_lut_wrap_product(void *, int32_t n, const int32_t *v,
                                                             const int32_t *table) {
    return table_fold(n, v, table, wrap_index, fixed_mul12);
}

}  // extern "C"
