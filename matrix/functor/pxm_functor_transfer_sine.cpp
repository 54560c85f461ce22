// The transfer "sine": sin(2 pi x). Its fixed form reads one table of 65536 16.16 values shared
// by every sine object, allocated at registration and filled once, by the first fixed evaluation;
// without the table each value is computed at its call.
#include <cmath>
#include <mutex>

#include "pxm_memory.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"
#include "matrix/functor/pxm_functor_sine.h"

namespace {

using namespace pxm;

constexpr int32_t kEntries = 65536;
constexpr double kTwoPi = 6.283185307179586;

struct Sine {
    t_object ob;
};

int32_t *sinetable = nullptr;
std::once_flag g_sine_filled;
int g_sine_fills = 0;

int32_t sine_entry(int32_t i) { return fixed_from(std::sin(kTwoPi * i / kEntries)); }

void sine_fill() {
    for (int32_t i = 0; i < kEntries; ++i) sinetable[i] = sine_entry(i);
    ++g_sine_fills;
}

double sine_one(void *, double x) { return std::sin(kTwoPi * x); }

double sine_eval64(void *x, int32_t n, const double *v) {
    return pxm_functor_eval_float64_with_scalar_product(x, n, v, sine_one);
}

float sine_eval32(void *x, int32_t n, const float *v) { return pxm_functor_eval_float32_with_float64(x, n, v, sine_eval64); }

// The table's entry for a coordinate, computed.
int32_t sine_fixed_one(void *, int32_t v) { return sine_entry(v & 0xFFFF); }

int32_t sine_evalfixed(void *x, int32_t n, const int32_t *v) {
    if (!sinetable) return pxm_functor_eval_fixed_with_scalar_product(x, n, v, sine_fixed_one);
    std::call_once(g_sine_filled, sine_fill);
    return pxm_functor_eval_fixed_with_lut_wrap_product(x, n, v, sinetable);
}

}  // namespace

namespace pxm {

const int32_t *sine_table(int *fills) {
    if (fills) *fills = g_sine_fills;
    return sinetable;
}

}  // namespace pxm

extern "C" {

t_pxm_result pxm_functor_transfer_sine_init(void) {
    t_class *c = transfer_class_new<Sine, FunctorClass<Sine>::nothing>("sine");
    if (!c) return PXM_ERR_NONE;
    functor_addevaluators(c, sine_evalfixed, sine_eval32, sine_eval64);
    functor_class_finish(c, "transfer", "sine");
    if (!sinetable) sinetable = static_cast<int32_t *>(pxm_newptr(static_cast<long>(sizeof(int32_t)) * kEntries));
    return PXM_ERR_NONE;
}

}  // extern "C"
