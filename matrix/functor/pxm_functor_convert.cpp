// One numeric form of a functor evaluated through an evaluator of another: at most 256
// coordinates are converted into a buffer on the stack and handed over in one call.
#include "pxm_functor.h"
#include "matrix/functor/pxm_fixed.h"

namespace {

constexpr int32_t kMaxCoords = 256;

// The count handed on: at most 256; 0 or less converts nothing and is passed on as it is.
int32_t limited(int32_t n) { return n > kMaxCoords ? kMaxCoords : n; }

template <typename To, typename From, typename Convert>
int32_t convert(int32_t n, const From *v, To *out, Convert c) {
    n = limited(n);
    for (int32_t i = 0; i < n; ++i) out[i] = c(v[i]);
    return n;
}

}  // namespace

using namespace pxm;

extern "C" {

PXM_API double pxm_functor_eval_float64_with_float32(void *x, int32_t n, const double *v,
                                                     t_pxm_functor_evalfloat32 eval) {
    float buf[kMaxCoords];
    n = convert(n, v, buf, [](double d) { return static_cast<float>(d); });
    return static_cast<double>(eval(x, n, buf));
}

PXM_API double pxm_functor_eval_float64_with_fixed(void *x, int32_t n, const double *v, t_pxm_functor_evalfixed eval) {
    int32_t buf[kMaxCoords];
    n = convert(n, v, buf, [](double d) { return fixed_from(d); });
    return fixed_to64(eval(x, n, buf));
}

PXM_API float pxm_functor_eval_float32_with_float64(void *x, int32_t n, const float *v,
                                                    t_pxm_functor_evalfloat64 eval) {
    double buf[kMaxCoords];
    n = convert(n, v, buf, [](float f) { return static_cast<double>(f); });
    return static_cast<float>(eval(x, n, buf));
}

PXM_API float pxm_functor_eval_float32_with_fixed(void *x, int32_t n, const float *v, t_pxm_functor_evalfixed eval) {
    int32_t buf[kMaxCoords];
    n = convert(n, v, buf, [](float f) { return fixed_from(static_cast<double>(f)); });
    return fixed_to32(eval(x, n, buf));
}

PXM_API int32_t pxm_functor_eval_fixed_with_float64(void *x, int32_t n, const int32_t *v,
                                                    t_pxm_functor_evalfloat64 eval) {
    double buf[kMaxCoords];
    n = convert(n, v, buf, [](int32_t i) { return fixed_to64(i); });
    return fixed_from(eval(x, n, buf));
}

PXM_API int32_t pxm_functor_eval_fixed_with_float32(void *x, int32_t n, const int32_t *v,
                                                    t_pxm_functor_evalfloat32 eval) {
    float buf[kMaxCoords];
    n = convert(n, v, buf, [](int32_t i) { return fixed_to32(i); });
    return fixed_from(static_cast<double>(eval(x, n, buf)));
}

}  // extern "C"
