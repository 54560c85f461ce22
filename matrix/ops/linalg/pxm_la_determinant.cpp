// "pxm_la_determinant": the determinant of a square float matrix, kept in "result" (one value,
// or two for a complex matrix). An elimination object brings a working copy to upper-triangular
// form, a diagonal-product object multiplies its diagonal, and an odd number of row exchanges
// turns the sign.
//
// The elimination's "thresh" and the diagonal product's "result" pass through single-precision
// attribute values, so the determinant has single precision even for float64 matrices (a
// diagonal of 2^24 + 1 and 1 reads 2^24). The input is reached only through the elimination
// object, which locks it for its copy.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "matrix/ops/linalg/pxm_la.h"
#include "matrix/ops/linalg/pxm_la_common.h"
#include "matrix/ops/pxm_matrix_hold.h"

namespace {

struct t_pxm_la_determinant {
    t_object ob;
    double thresh;
    int32_t count;
    double values[2];
};

t_class *g_class = nullptr;

// The objects of one calculation, freed in the order they were made.
struct Parts {
    void *work = nullptr;
    void *elimination = nullptr;
    void *diagonal = nullptr;
    ~Parts() {
        for (void *o : {work, elimination, diagonal})
            if (o) pxm_object_free(o);
    }
};

long result_of(void *word) { return static_cast<long>(reinterpret_cast<intptr_t>(word)); }

t_pxm_result determinant_calc(t_pxm_la_determinant *x, void *inputs) {
    if (!x || !inputs) return PXM_ERR_INVALID_PTR;
    void *input = pxm::list_element(inputs, 0);
    if (!input) return PXM_ERR_INVALID_PTR;
    x->values[0] = x->values[1] = 0.0;
    const pxm::la::Syms &s = pxm::la::syms();
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    pxm_object_method(input, s.getinfo, &info);
    if (!pxm::la::float_type(info.type)) return PXM_ERR_MISMATCH_TYPE;
    if (!pxm::la::planes_ok(info.planecount)) return PXM_ERR_MISMATCH_PLANE;
    x->count = info.planecount;
    if (pxm::la::extent(info, 0) != pxm::la::extent(info, 1)) return PXM_ERR_MISMATCH_DIM;

    Parts parts;
    // Data of its own whatever the input's storage is.
    info.flags = 0;
    parts.work = pxm_object_new(s.pxm_matrix, &info);
    char *data = nullptr;
    if (parts.work) pxm_object_method(parts.work, s.getdata, &data);
    if (!data) return PXM_ERR_OUT_OF_MEM;

    parts.elimination = pxm_object_new(s.pxm_la_uppertri);
    if (!parts.elimination) return PXM_ERR_OUT_OF_MEM;
    pxm_attr_setfloat(parts.elimination, s.thresh, static_cast<float>(x->thresh));
    if (const long r = result_of(pxm_object_method(parts.elimination, s.matrix_calc, inputs, parts.work)))
        return static_cast<t_pxm_result>(r);
    const t_atom_long swaps = pxm_attr_getlong(parts.elimination, s.swapcount);

    parts.diagonal = pxm_object_new(s.pxm_la_diagproduct);
    if (!parts.diagonal) return PXM_ERR_OUT_OF_MEM;
    if (const long r = result_of(pxm_object_method(parts.diagonal, s.matrix_calc, parts.work)))
        return static_cast<t_pxm_result>(r);

    long count = 0;
    t_atom *atoms = nullptr;
    pxm_object_method(parts.diagonal, s.getresult, &count, &atoms);
    x->count = static_cast<int32_t>(count);
    if (atoms && count > 0) {
        x->values[0] = pxm_atom_getfloat(&atoms[0]);
        x->values[1] = count == 2 ? pxm_atom_getfloat(&atoms[1]) : 0.0;
    }
    if (atoms) pxm_freebytes(atoms, count * static_cast<long>(sizeof(t_atom)));
    if (swaps % 2 != 0) {
        x->values[0] *= -1.0;
        x->values[1] *= -1.0;
    }
    return PXM_ERR_NONE;
}

void *determinant_new() {
    auto *x = g_class ? static_cast<t_pxm_la_determinant *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->thresh = 1e-9;
    x->count = 1;
    return x;
}

void *m_matrix_calc(t_pxm_la_determinant *x, void *inputs) { return pxm::result_word(determinant_calc(x, inputs)); }

}  // namespace

extern "C" t_pxm_result pxm_la_determinant_init(void) {
    if (g_class) return PXM_ERR_NONE;
    t_class *c =
        pxm::la::class_new("pxm_la_determinant", pxm::as_method(determinant_new), sizeof(t_pxm_la_determinant));
    if (!c) return PXM_ERR_NONE;
    pxm::la::add_mop(c, 1, 0);
    pxm::la::add_calc(c, pxm::as_method(m_matrix_calc));
    pxm::la::add_thresh(c, offsetof(t_pxm_la_determinant, thresh));
    pxm::la::add_result(c, offsetof(t_pxm_la_determinant, count), offsetof(t_pxm_la_determinant, values));
    pxm::la::register_class(c, g_class);
    return PXM_ERR_NONE;
}
