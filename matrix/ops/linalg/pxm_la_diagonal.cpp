// "pxm_la_trace" and "pxm_la_diagproduct": the sum and the product of a matrix's diagonal, in
// double precision, kept in "result" (one value for a real matrix, two for a complex one) until
// the next calculation. Neither writes a matrix.
//
// The trace wants a square matrix; the diagonal product takes any shape and multiplies the
// diagonal elements that exist, min(columns, rows) of them.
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

struct t_pxm_la_diagonal {
    t_object ob;
    int32_t count;
    double values[2];
};

t_class *g_trace = nullptr;
t_class *g_diagproduct = nullptr;

enum class Kind { Sum, Product };

t_pxm_result diagonal_calc(Kind kind, t_pxm_la_diagonal *x, void *inputs) {
    if (!x || !inputs) return PXM_ERR_INVALID_PTR;
    pxm::MatrixHold in(pxm::list_element(inputs, 0));
    if (!in.matrix()) return PXM_ERR_INVALID_PTR;
    x->values[0] = x->values[1] = 0.0;
    in.lock();
    const pxm_matrix_info &info = in.info();
    if (!in.data()) return PXM_ERR_INVALID_INPUT;
    if (!pxm::la::float_type(info.type)) return PXM_ERR_MISMATCH_TYPE;
    if (!pxm::la::planes_ok(info.planecount)) return PXM_ERR_MISMATCH_PLANE;
    x->count = info.planecount;
    const Grid g(info, in.data());
    if (kind == Kind::Sum && g.cols() != g.rows()) return PXM_ERR_MISMATCH_DIM;

    const int32_t n = std::min(g.cols(), g.rows());
    Value acc = kind == Kind::Sum ? Value{0.0, 0.0} : Value{1.0, 0.0};
    for (int32_t r = 0; r < n; ++r) {
        const Value a = g.get(r, r);
        if (kind == Kind::Sum) {
            acc.re += a.re;
            acc.im += a.im;
        } else if (g.complex()) {
            acc = pxm::la::multiply(acc, a);
        } else {
            acc.re *= a.re;
        }
    }
    x->values[0] = acc.re;
    x->values[1] = g.complex() ? acc.im : 0.0;
    return PXM_ERR_NONE;
}

void *trace_new() { return g_trace ? object_alloc(g_trace) : nullptr; }
void *diagproduct_new() { return g_diagproduct ? object_alloc(g_diagproduct) : nullptr; }

void *trace_calc(t_pxm_la_diagonal *x, void *inputs) {
    return pxm::result_word(diagonal_calc(Kind::Sum, x, inputs));
}
void *diagproduct_calc(t_pxm_la_diagonal *x, void *inputs) {
    return pxm::result_word(diagonal_calc(Kind::Product, x, inputs));
}

t_pxm_result diagonal_init(const char *name, t_method make, t_method calc, t_class *&kept) {
    if (kept) return PXM_ERR_NONE;
    t_class *c = pxm::la::class_new(name, make, sizeof(t_pxm_la_diagonal));
    if (!c) return PXM_ERR_NONE;
    pxm::la::add_mop(c, 1, 0);
    pxm::la::add_calc(c, calc);
    pxm::la::add_result(c, offsetof(t_pxm_la_diagonal, count), offsetof(t_pxm_la_diagonal, values));
    pxm::la::register_class(c, kept);
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

t_pxm_result pxm_la_trace_init(void) {
    return diagonal_init("pxm_la_trace", pxm::as_method(trace_new), pxm::as_method(trace_calc), g_trace);
}

t_pxm_result pxm_la_diagproduct_init(void) {
    return diagonal_init("pxm_la_diagproduct", pxm::as_method(diagproduct_new), pxm::as_method(diagproduct_calc),
                         g_diagproduct);
}

}  // extern "C"
