// The matrix messages that run the operator library on one matrix: "op" applies a registered
// operator with the matrix as output and matrices or numbers as inputs; "exprfill" fills the
// matrix, or one of its planes, with an expression evaluated per cell; "pxm_gl_texture" has a
// named texture read itself back into the matrix.
#include <cstring>

#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_matrix_internal.h"
#include "matrix/ops/pxm_op_fn.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

struct Syms {
    t_symbol *pxm_op = gensym("pxm_op");
    t_symbol *pxm_expr = gensym("pxm_expr");
    t_symbol *op = gensym("op");
    t_symbol *expr = gensym("expr");
    t_symbol *matrix_calc = gensym("matrix_calc");
    t_symbol *tomatrix = gensym("tomatrix");
};

const Syms &syms() {
    static const Syms s;
    return s;
}

bool is_number(const t_atom &a) { return a.a_type == A_LONG || a.a_type == A_FLOAT; }

// The matrix an atom names: an object atom, or a symbol a matrix is registered under.
void *named(const t_atom &a) {
    if (a.a_type == A_OBJ) return a.a_w.w_obj;
    if (a.a_type == A_SYM && a.a_w.w_sym) return pxm_object_findregistered(a.a_w.w_sym);
    return nullptr;
}

void *matrix_like(const pxm_matrix_info &info) { return pxm_object_new(matrix_syms().pxm_matrix, &info); }

// The numbers of "op" as a matrix: one row of the given description, which the operator repeats
// over the other rows and slices as it repeats any input of extent 1 there; every cell holds the
// same values, so the result is that of a whole matrix of them.
void *numbers_like(pxm_matrix_info info) {
    for (int32_t d = 1; d < info.dimcount && d < PXM_MATRIX_MAX_DIMCOUNT; ++d) info.dim[d] = 1;
    return matrix_like(info);
}

pxm_matrix_info info_of(void *m) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    pxm_object_method(m, matrix_syms().getinfo, &info);
    return info;
}

t_pxm_result result_of(void *word) { return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(word)); }

}  // namespace

t_pxm_result matrix_op(pxm_matrix *x, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_GENERIC;
    const Syms &s = syms();
    t_symbol *word = av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : _pxm_sym_nothing;
    void *op = pxm_object_new(s.pxm_op);
    t_pxm_linklist *list = pxm_linklist_new();
    if (!op || !list) {
        if (op) object_free(op);
        if (list) pxm_linklist_chuck(list);
        return PXM_ERR_GENERIC;
    }
    pxm_attr_setsym(op, s.op, word);
    const t_pxm_op_fn *fn = pxm_op_fn_lookup(word);
    if (!fn) pxm_object_error(x, "pxm_op: no operator %s", word->name);
    const bool unary = fn && fn->operand_count == 1;

    void *in1 = nullptr, *in2 = nullptr, *temp = nullptr;
    long first = 0;
    for (long i = 1; i < ac && !first; ++i)
        if (is_number(av[i])) first = i;
    if (ac == 1) {
        in1 = in2 = x;
    } else if (first == 1 || first == 2) {
        // Numbers stand in a matrix of their own, one value per plane.
        void *m = first == 2 ? named(av[1]) : nullptr;
        temp = numbers_like(unary || !m ? x->info : info_of(m));
        if (temp) matrix_setall(static_cast<pxm_matrix *>(temp), ac - first, av + first);
        if (unary) {
            in1 = temp;
            in2 = x;
        } else {
            in1 = m;
            in2 = temp;
        }
    } else if (ac == 2) {
        void *m = named(av[1]);
        in1 = unary ? m : x;
        in2 = unary ? x : m;
    } else {
        in1 = named(av[1]);
        in2 = named(av[2]);
    }
    if (!in1) in1 = x;
    if (!in2) in2 = x;

    t_pxm_result r = PXM_ERR_GENERIC;
    if (is_matrix(in1) && is_matrix(in2)) {
        pxm_linklist_append(list, in1);
        pxm_linklist_append(list, in2);
        r = result_of(pxm_object_method(op, s.matrix_calc, list, x));
    }
    object_free(op);
    pxm_linklist_chuck(list);
    if (temp) pxm_object_free(temp);
    return r;
}

t_pxm_result matrix_exprfill(pxm_matrix *x, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_GENERIC;
    const Syms &s = syms();
    t_pxm_matrix_conv_info rec;
    std::memset(&rec, 0, sizeof rec);
    if (av[0].a_type == A_SYM) {
        for (int32_t &p : rec.planemap) p = 0;
    } else {
        // A plane the matrix does not have would receive nothing: nothing is evaluated.
        const t_atom_long plane = pxm_atom_getlong(av);
        if (plane < 0 || plane >= x->info.planecount) return PXM_ERR_GENERIC;
        for (int32_t &p : rec.planemap) p = -1;
        rec.planemap[plane] = 0;
        ++av;
        if (--ac < 1) return PXM_ERR_GENERIC;
    }
    t_symbol *text = av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : _pxm_sym_nothing;
    void *expr = pxm_object_new(s.pxm_expr);
    if (!expr) return PXM_ERR_GENERIC;
    pxm_attr_setsym(expr, s.expr, text);
    pxm_matrix_info info = x->info;
    info.type = matrix_syms().float32;
    info.planecount = 1;
    t_pxm_result r = PXM_ERR_GENERIC;
    if (void *temp = matrix_like(info)) {
        r = result_of(pxm_object_method(expr, s.matrix_calc, x, temp));
        matrix_frommatrix(x, temp, &rec);
        pxm_object_free(temp);
    }
    pxm_object_free(expr);
    return r;
}

t_pxm_result matrix_gl_texture(pxm_matrix *x, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_GENERIC;
    void *texture = pxm_object_findregistered(pxm_atom_getsym(av));
    if (!texture) return PXM_ERR_GENERIC;
    t_atom a;
    atom_setobj(&a, reinterpret_cast<t_object *>(x));
    const Syms &s = syms();
    return result_of(pxm_object_method(texture, s.tomatrix, s.tomatrix, 1L, &a));
}

t_pxm_result matrix_exprfill_text(void *matrix, long plane, const char *expression) {
    t_atom a[2];
    long ac = 0;
    if (plane >= 0) atom_setlong(&a[ac++], static_cast<t_atom_long>(plane));
    atom_setsym(&a[ac++], gensym(expression ? expression : ""));
    return is_matrix(matrix) ? matrix_exprfill(static_cast<pxm_matrix *>(matrix), ac, a) : PXM_ERR_INVALID_PTR;
}

}  // namespace pxm
