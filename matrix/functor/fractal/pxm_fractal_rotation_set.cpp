// The rotation set of a fractal object: one published matrix per coordinate count met.
#include "matrix/functor/fractal/pxm_fractal.h"

#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace pxm {

// Keeps one rotation per coordinate count, each built on first request. A count already present is
// answered as success without looking at seed or detail, so new settings reach a slot only after
// the set is freed, which empties every slot for later builds.
t_pxm_result pxm_fractal_rotation_set_build(t_pxm_fractal_rotation_set *set, int32_t n, int32_t seed, double detail) {
    if (!set || n < 1 || n > kFractalMaxCoords) return PXM_ERR_INVALID_PTR;
    if (table_acquire(&set->matrices[n])) return PXM_ERR_NONE;
    t_pxm_fractal_rotation *r = pxm_fractal_rotation_build(n, seed, pxm_int32_trunc(detail));
    if (!r) return PXM_ERR_INVALID_PTR;
    table_publish(&set->matrices[n], r);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_fractal_rotation_set_free(t_pxm_fractal_rotation_set *set) {
    if (!set) return PXM_ERR_INVALID_PTR;
    for (t_pxm_fractal_rotation *&slot : set->matrices) {
        t_pxm_fractal_rotation *r = table_acquire(&slot);
        // The slot is nulled before its rotation is freed, so it holds no pointer to freed memory.
        table_publish<t_pxm_fractal_rotation>(&slot, nullptr);
        if (r) pxm_fractal_rotation_free(r);
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm
