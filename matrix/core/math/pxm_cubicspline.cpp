// Cubic curves of many segments: the five bases by name and the exported evaluation in the three number
// forms.
#include "pxm_cubicspline.h"

#include <cstdint>
#include <mutex>

#include "pxm_cubicspline_eval.h"
#include "rux_symbol.h"

namespace {

// step is how many control values the next segment moves on. rows is a 4 x 4 matrix by rows, from
// the factors of t cubed down to the constant term.
struct Basis {
    const char *name;
    int32_t step;
    double rows[16];
};

constexpr double kSixth = 1.0 / 6.0;

// The step fits the basis: bezier at t = 1 yields exactly its fourth value, and a step of 3 makes
// that the next segment's first. Seven values thus give two joined segments.
const Basis kBases[] = {
    {"bezier", 3, {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0}},
    {"bspline",
     1,
     {-kSixth, 0.5, -0.5, kSixth, 0.5, -1, 0.5, 0, -0.5, 0, 0.5, 0, kSixth, 2.0 / 3.0, kSixth, 0}},
    {"catmullrom", 1, {-0.5, 1.5, -1.5, 0.5, 1, -2.5, 2, -0.5, -0.5, 0, 0.5, 0, 0, 1, 0, 0}},
    {"hermite", 2, {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0}},
    {"power", 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
};
constexpr int kBasisCount = sizeof kBases / sizeof kBases[0];

// The bases' symbols, interned by the first fill on whichever thread comes first.
t_symbol *g_names[kBasisCount];
std::once_flag g_interned;

// Compares symbols by address, so name must come from gensym. call_once makes other threads wait
// until g_names is filled.
const Basis *basis_named(t_symbol *name) {
    std::call_once(g_interned, [] {
        for (int i = 0; i < kBasisCount; ++i) g_names[i] = gensym(kBases[i].name);
    });
    for (int i = 0; i < kBasisCount; ++i)
        if (name == g_names[i]) return &kBases[i];
    return nullptr;
}

// out must have room for 16 entries. On an error neither out nor step is written.
template <typename T, typename Convert> t_pxm_result fill(t_symbol *name, T *out, int32_t *step, Convert convert) {
    if (!name || !out || !step) return PXM_ERR_GENERIC;
    const Basis *b = basis_named(name);
    if (!b) return PXM_ERR_GENERIC;
    for (int i = 0; i < 16; ++i) out[i] = convert(b->rows[i]);
    *step = b->step;
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

PXM_API t_pxm_result pxm_cubicspline_fillbasis_float64(t_symbol *name, double *basis, int32_t *step) {
    return fill(name, basis, step, [](double v) { return v; });
}

PXM_API t_pxm_result pxm_cubicspline_fillbasis_float32(t_symbol *name, float *basis, int32_t *step) {
    return fill(name, basis, step, [](double v) { return static_cast<float>(v); });
}

PXM_API t_pxm_result pxm_cubicspline_fillbasis_fixed(t_symbol *name, int32_t *basis, int32_t *step) {
    // The cast drops the fraction: a sixth becomes 10922 and two thirds 43690, so the last bspline
    // row adds up to 65534 instead of 65536.
    return fill(name, basis, step, [](double v) { return static_cast<int32_t>(v * 65536.0); });
}

PXM_API double pxm_cubicspline_general_eval_float64(double x, int32_t step, int32_t count, const double *values,
                                                    const double *basis) {
    // x runs over the whole curve. With step 1 and five values there are two segments, and x = 0.5
    // is the start of the second, at values + 1.
    return pxm::cubicspline_eval(x, step, count, values, basis);
}

PXM_API float pxm_cubicspline_general_eval_float32(float x, int32_t step, int32_t count, const float *values,
                                                   const float *basis) {
    return pxm::cubicspline_eval(x, step, count, values, basis);
}

PXM_API int32_t pxm_cubicspline_general_eval_fixed(int32_t x, int32_t step, int32_t count, const int32_t *values,
                                                   const int32_t *basis) {
    // x, the values and the basis are all 16.16, so 32768 is the middle of the curve.
    return pxm::cubicspline_eval_fixed(x, step, count, values, basis);
}

}  // extern "C"
