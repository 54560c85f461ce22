// The class "pxm_op": its set-up and "matrix_calc". The kernels are chosen per plane before the
// calculation is handed to the parallel workers, which only read the table.
#include <cstddef>
#include <initializer_list>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_mop.h"
#include "pxm_parallel.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "matrix/ops/pxm_op.h"
#include "matrix/ops/pxm_op_fn.h"
#include "matrix/ops/pxm_op_vector_internal.h"
#include "matrix/ops/pxm_ops_attr.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace {

using pxm::as_method;

t_class *g_class = nullptr;

void *op_new() {
    auto *x = g_class ? static_cast<t_pxm_op *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->op_count = 1;
    return x;
}

void op_free(t_pxm_op *) {}

void *m_matrix_calc(t_pxm_op *x, void *inputs, void *outputs) {
    return pxm::result_word(pxm_op_matrix_calc(x, inputs, outputs));
}

int32_t extent(const pxm_matrix_info &info, int32_t d) {
    return d < info.dimcount && info.dim[d] > 1 ? info.dim[d] : 1;
}

// The extents of the calculation: the output's, lowered to an input's where that is smaller and
// more than 1 (an input of extent 1 is repeated instead).
void calc_extents(const pxm_matrix_info &in1, const pxm_matrix_info &in2, const pxm_matrix_info &out,
                  int32_t dim[PXM_MATRIX_MAX_DIMCOUNT]) {
    for (int32_t d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d) {
        if (d >= out.dimcount) {
            dim[d] = 1;
            continue;
        }
        int32_t e = extent(out, d);
        for (const pxm_matrix_info *in : {&in1, &in2}) {
            const int32_t ie = extent(*in, d);
            if (ie > 1 && ie < e) e = ie;
        }
        dim[d] = e;
    }
}

// An input repeated along dimension 1 is handed whole to every worker: a worker's band of rows
// would otherwise start past its one row.
long split_flags(const pxm_matrix_info &info, const int32_t dim[PXM_MATRIX_MAX_DIMCOUNT]) {
    return dim[1] > 1 && extent(info, 1) == 1 ? PXM_PARALLEL_NOSPLIT : 0;
}

}  // namespace

extern "C" {

t_pxm_result pxm_op_matrix_calc(t_pxm_op *x, void *inputs, void *outputs) {
    if (!x || !inputs || !outputs) return PXM_ERR_INVALID_PTR;
    pxm::MatrixHold in1(pxm::list_element(inputs, 0)), in2(pxm::list_element(inputs, 1)),
        out(pxm::list_element(outputs, 0));
    if (!in1.matrix() || !in2.matrix() || !out.matrix()) return PXM_ERR_INVALID_PTR;
    // Locked in the order input 1, input 2, output; released in reverse by the holds.
    in1.lock();
    in2.lock();
    out.lock();
    if (!in1.data() || !in2.data()) return PXM_ERR_INVALID_INPUT;
    if (!out.data()) return PXM_ERR_INVALID_OUTPUT;
    if (in1.info().type != in2.info().type || in1.info().type != out.info().type) return PXM_ERR_MISMATCH_TYPE;

    int32_t dim[PXM_MATRIX_MAX_DIMCOUNT];
    calc_extents(in1.info(), in2.info(), out.info(), dim);

    // With no words set, no plane has an operator: every plane keeps its contents.
    t_pxm_op_vector_fn kernels[PXM_OP_MAX_WORDS];
    const int32_t planes = out.info().planecount;
    for (int32_t p = 0; p < PXM_OP_MAX_WORDS; ++p) {
        const int32_t count = x->op_count > PXM_OP_MAX_WORDS ? PXM_OP_MAX_WORDS : x->op_count;
        kernels[p] = (p < planes && count > 0) ? pxm_op_fn_kernel(x->op[p % count], in1.info().type)
                                               : pxm_op_vector_nop;
    }

    pxm_parallel_ndim_simplecalc3(as_method(pxm_op_calculate_ndim), kernels, out.info().dimcount, dim, planes,
                                  &in1.info(), in1.data(), &in2.info(), in2.data(), &out.info(), out.data(),
                                  split_flags(in1.info(), dim), split_flags(in2.info(), dim), 0L);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_op_init(void) {
    if (!g_class) {
        t_class *c = pxm_class_new("pxm_op", as_method(op_new), as_method(op_free),
                                   static_cast<long>(sizeof(t_pxm_op)), A_CANT, 0);
        if (!c) {
            post("couldn't allocate memory for class pxm_op");
        } else {
            if (void *mop = pxm_object_new(_pxm_sym_pxm_mop, 2L, 1L)) pxm_class_addadornment(c, static_cast<t_object *>(mop));
            pxm_class_addmethod(c, as_method(m_matrix_calc), "matrix_calc", A_CANT, 0);
            auto *attr = static_cast<t_object *>(pxm_object_new(
                _pxm_sym_pxm_attr_offset_array, "op", gensym("symbol"), static_cast<long>(PXM_OP_MAX_WORDS),
                pxm::kUserAttrFlags, nullptr, nullptr, static_cast<long>(offsetof(t_pxm_op, op_count)),
                static_cast<long>(offsetof(t_pxm_op, op))));
            if (attr) pxm_class_addattr(c, attr);
            pxm_class_register(c);
            g_class = c;
        }
    }
    if (!pxm_op_fn_initclass()) post("couldn't allocate memory for class pxm_op_fn");
    pxm_op_registry_init();
    return PXM_ERR_NONE;
}

}  // extern "C"
