// "pxm_la_uppertri": Gaussian elimination of a float matrix into upper-triangular (row-echelon)
// form in its output, counting the row exchanges in "swapcount".
//
// A zero pivot (magnitude below "thresh") is exchanged with the first row below whose element in
// that column is not zero; rows are never exchanged for a larger pivot. A column without any
// candidate is skipped. Every row operation covers the whole row. The matrix need not be square:
// the elimination stops at the last row or the last column, whichever comes first.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pxm_library.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "matrix/ops/linalg/pxm_la.h"
#include "matrix/ops/linalg/pxm_la_common.h"
#include "matrix/ops/pxm_matrix_hold.h"

namespace {

using pxm::la::Grid;
using pxm::la::Value;

struct t_pxm_la_uppertri {
    t_object ob;
    double thresh;
    int32_t swapcount;
};

t_class *g_class = nullptr;

void eliminate(const Grid &g, double thresh, int32_t &swaps) {
    const bool complex = g.complex();
    auto zero = [&](Value v) { return pxm::la::is_zero(v, complex, thresh); };
    const int32_t last = std::min(g.rows(), g.cols());
    for (int32_t i = 0; i < last; ++i) {
        Value p = g.get(i, i);
        if (zero(p)) {
            for (int32_t k = i + 1; k < g.rows(); ++k) {
                if (zero(g.get(k, i))) continue;
                g.swap_rows(i, k);
                ++swaps;
                p = g.get(i, i);
                break;
            }
            if (zero(p)) continue;
        }
        // f = -a / p, the negated reciprocal formed first.
        const Value q = pxm::la::negate(pxm::la::reciprocal(p, complex));
        for (int32_t j = i + 1; j < g.rows(); ++j) {
            const Value a = g.get(j, i);
            if (zero(a)) continue;
            g.add_row(i, j, complex ? pxm::la::multiply(a, q) : Value{q.re * a.re, 0.0});
        }
    }
}

t_pxm_result uppertri_calc(t_pxm_la_uppertri *x, void *inputs, void *outputs) {
    if (!x || !inputs || !outputs) return PXM_ERR_INVALID_PTR;
    pxm::MatrixHold in(pxm::list_element(inputs, 0)), out(pxm::list_element(outputs, 0));
    if (!in.matrix() || !out.matrix()) return PXM_ERR_INVALID_PTR;
    x->swapcount = 0;
    if (const t_pxm_result r = pxm::la::check_in_out(in, out, false)) return r;
    pxm_object_method(out.matrix(), pxm::la::syms().frommatrix, in.matrix(), nullptr);
    eliminate(Grid(out.info(), out.data()), x->thresh, x->swapcount);
    return PXM_ERR_NONE;
}

void *uppertri_new() {
    auto *x = g_class ? static_cast<t_pxm_la_uppertri *>(object_alloc(g_class)) : nullptr;
    if (x) x->thresh = 1e-9;
    return x;
}

void *m_matrix_calc(t_pxm_la_uppertri *x, void *inputs, void *outputs) {
    return pxm::result_word(uppertri_calc(x, inputs, outputs));
}

}  // namespace

extern "C" t_pxm_result pxm_la_uppertri_init(void) {
    if (g_class) return PXM_ERR_NONE;
    t_class *c = pxm::la::one_to_one_class("pxm_la_uppertri", pxm::as_method(uppertri_new), sizeof(t_pxm_la_uppertri),
                                           pxm::as_method(m_matrix_calc), offsetof(t_pxm_la_uppertri, thresh));
    if (!c) return PXM_ERR_NONE;
    pxm::la::add_swapcount(c, offsetof(t_pxm_la_uppertri, swapcount));
    pxm::la::register_class(c, g_class);
    return PXM_ERR_NONE;
}
