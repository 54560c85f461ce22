// "pxm_la_inverse": the inverse of a square float matrix by Gauss-Jordan elimination, into an
// output of the same size (never resized). A singular matrix answers 'EROR' with the output
// cleared to zeros.
//
// The forward pass makes each pivot 1 and clears the column below it; the backward pass clears
// the columns above; the same row operations on the identity leave the inverse, which is then
// copied into the output.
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

struct t_pxm_la_inverse {
    t_object ob;
    double thresh;
};

t_class *g_class = nullptr;

// w holds the matrix in its first n columns and the identity in the next n. Row operations over
// whole rows reduce the matrix to the identity and turn the identity into the inverse; the two
// halves take the same operations, column by column, as two matrices would. False when the
// matrix is singular.
bool gauss_jordan(const Grid &w, int32_t n, double thresh) {
    const bool complex = w.complex();
    auto zero = [&](Value v) { return pxm::la::is_zero(v, complex, thresh); };
    for (int32_t i = 0; i < n; ++i) {
        Value p = w.get(i, i);
        if (zero(p)) {
            int32_t k = i + 1;
            while (k < n && zero(w.get(k, i))) ++k;
            if (k == n) return false;
            w.swap_rows(i, k);
            p = w.get(i, i);
        }
        w.scale_row(i, pxm::la::reciprocal(p, complex));
        for (int32_t j = i + 1; j < n; ++j) {
            const Value f = pxm::la::negate(w.get(j, i));
            if (!zero(f)) w.add_row(i, j, f);
        }
    }
    for (int32_t c = n - 1; c >= 0; --c) {
        for (int32_t g = c - 1; g >= 0; --g) {
            const Value f = pxm::la::negate(w.get(g, c));
            if (!zero(f)) w.add_row(c, g, f);
        }
    }
    return true;
}

t_pxm_result inverse_calc(t_pxm_la_inverse *x, void *inputs, void *outputs) {
    if (!x || !inputs || !outputs) return PXM_ERR_INVALID_PTR;
    pxm::MatrixHold in(pxm::list_element(inputs, 0)), out(pxm::list_element(outputs, 0));
    if (!in.matrix() || !out.matrix()) return PXM_ERR_INVALID_PTR;
    if (const t_pxm_result r = pxm::la::check_in_out(in, out, true)) return r;
    const pxm_matrix_info &ii = in.info();
    const int32_t n = pxm::la::extent(ii, 1);

    const pxm::la::Syms &s = pxm::la::syms();
    auto clear_output = [&] { pxm_object_method(out.matrix(), s.clear); };
    // The working matrix has data of its own whatever the input's storage is, and takes the input
    // before the output is touched: the output may be the input itself or share its memory.
    pxm_matrix_info wi;
    pxm_matrix_info_default(&wi);
    wi.type = ii.type;
    wi.planecount = ii.planecount;
    wi.dim[0] = 2 * n;
    wi.dim[1] = n;
    pxm::la::Owned work(pxm_object_new(s.pxm_matrix, &wi));
    pxm::MatrixHold w(work.get());
    w.lock();
    if (!w.data()) {
        clear_output();
        return PXM_ERR_OUT_OF_MEM;
    }
    const Grid wg(w.info(), w.data());
    pxm::la::copy_cells(Grid(ii, in.data()), 0, wg, 0, n, n);
    for (int32_t r = 0; r < n; ++r) wg.put(r, n + r, Value{1.0, 0.0});

    clear_output();
    if (!gauss_jordan(wg, n, x->thresh)) return PXM_ERR_GENERIC;
    pxm::la::copy_cells(wg, n, Grid(out.info(), out.data()), 0, n, n);
    return PXM_ERR_NONE;
}

void *inverse_new() {
    auto *x = g_class ? static_cast<t_pxm_la_inverse *>(object_alloc(g_class)) : nullptr;
    if (x) x->thresh = 1e-9;
    return x;
}

void *m_matrix_calc(t_pxm_la_inverse *x, void *inputs, void *outputs) {
    return pxm::result_word(inverse_calc(x, inputs, outputs));
}

}  // namespace

extern "C" t_pxm_result pxm_la_inverse_init(void) {
    if (g_class) return PXM_ERR_NONE;
    t_class *c = pxm::la::one_to_one_class("pxm_la_inverse", pxm::as_method(inverse_new), sizeof(t_pxm_la_inverse),
                                           pxm::as_method(m_matrix_calc), offsetof(t_pxm_la_inverse, thresh));
    if (!c) return PXM_ERR_NONE;
    pxm::la::register_class(c, g_class);
    return PXM_ERR_NONE;
}
