// The class "pxm_expr": its set-up, its attributes and "matrix_calc". The object's lock is held
// by "matrix_calc" and every setter, so expressions set on one thread never free a tree that a
// calculation on another is walking.
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_mop.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "matrix/ops/pxm_ops_attr.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Expr = t_pxm_expr;
using Hold = std::lock_guard<std::mutex>;

// Connects the expression evaluator to the object library: it makes and frees instances, turns
// attribute values into expression texts and settings, and answers "matrix_calc". Setting the
// expressions replaces texts and trees together. A calculation first offers the whole output to
// the fused path, and if that declines it prepares and evaluates one tree per output plane.
// Instances can be made only after pxm_expr_init has stored the class in g_class.
t_class *g_class = nullptr;

template <typename F> t_method method_of(F f) { return reinterpret_cast<t_method>(f); }

void *word_of(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The memory comes from object_alloc, which runs no C++ constructor, so the mutex is built in
// place here and pxm_expr_free must destroy it explicitly. Before the class is registered g_class
// is null and the result is null.
void *pxm_expr_new() {
    auto *x = g_class ? static_cast<Expr *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    new (&x->lock) std::mutex();
    for (t_symbol *&s : x->expr) s = _pxm_sym_nothing;
    x->precision = _pxm_sym_float32;
    x->cache = 1;
    x->fuse = 1;
    return x;
}

void pxm_expr_free(Expr *x) {
    if (!x) return;
    pxm_expr_free_trees(x);
    x->lock.~mutex();
}

// An atom as an expression text: a float with six decimals, a long as its integer, a symbol as
// it is; anything else is empty.
t_symbol *text_of(const t_atom &a) {
    // Six decimals limit what a float atom can express: 0.5 becomes "0.500000", but 0.0000001
    // becomes "0.000000". snprintf cuts a longer text at 63 characters.
    char text[64];
    switch (a.a_type) {
    case A_FLOAT:
        std::snprintf(text, sizeof text, "%f", static_cast<double>(a.a_w.w_float));
        return gensym(text);
    case A_LONG:
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(a.a_w.w_long));
        return gensym(text);
    case A_SYM:
        return a.a_w.w_sym ? a.a_w.w_sym : _pxm_sym_nothing;
    default:
        return _pxm_sym_nothing;
    }
}

void *pxm_expr_setattr_expr(Expr *x, void *, long ac, t_atom *av) {
    if (!x) return word_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    // The trees go first, then every slot is emptied, so a shorter list leaves no text of the
    // previous one behind. Each atom is a whole expression; atoms past the 32nd are dropped, and
    // an empty list leaves a count of 0, with which calc writes nothing.
    pxm_expr_free_trees(x);
    for (t_symbol *&s : x->expr) s = _pxm_sym_nothing;
    const long n = av && ac > 0 ? (ac < kExprMax ? ac : kExprMax) : 0;
    for (long i = 0; i < n; ++i) x->expr[i] = text_of(av[i]);
    x->expr_count = static_cast<int32_t>(n);
    pxm_expr_parse(x);
    return nullptr;
}

// Only the first atom counts. A symbol or a missing value gives 0, so setting "cache" to a word
// turns caching off.
t_atom_long long_of(long ac, const t_atom *av) {
    if (ac <= 0 || !av) return 0;
    if (av->a_type == A_LONG) return av->a_w.w_long;
    if (av->a_type == A_FLOAT) return pxm_int32_trunc(static_cast<double>(av->a_w.w_float));
    return 0;
}

void *set_precision(Expr *x, void *, long ac, t_atom *av) {
    if (!x) return word_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    // The trees stay: the next preparation finds that the node matrices have another type than the
    // working description and lays them out again.
    x->precision = ac > 0 && av && av->a_type == A_SYM && av->a_w.w_sym ? av->a_w.w_sym : _pxm_sym_nothing;
    return nullptr;
}

void *set_verbose(Expr *x, void *, long ac, t_atom *av) {
    if (!x) return word_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    x->verbose = long_of(ac, av);
    return nullptr;
}

void *set_cache(Expr *x, void *, long ac, t_atom *av) {
    if (!x) return word_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    // Preparation copies this value into the nodes' valid flags, so 0 makes every operator compute
    // again.
    x->cache = long_of(ac, av);
    return nullptr;
}

t_pxm_result calc(Expr *x, void *inputs, void *outputs) {
    MatrixHold out(list_element(outputs, 0));
    if (!out.matrix()) return PXM_ERR_INVALID_PTR;
    out.lock();
    if (!out.data()) return PXM_ERR_INVALID_OUTPUT;
    // Node matrices take the output's extents but hold one plane of the "precision" type, whatever
    // type the output has.
    pxm_matrix_info work = out.info();
    work.type = x->precision;
    work.planecount = 1;
    if (x->expr_count <= 0) return PXM_ERR_NONE;
    if (x->fuse && expr_fused_calc(x, inputs, out.info(), out.data())) return PXM_ERR_NONE;
    for (int32_t p = 0; p < out.info().planecount; ++p) {
        x->plane = p;
        // With 2 expressions and 4 planes, planes 0 and 2 use tree 0 and planes 1 and 3 use tree
        // 1. A missing tree or a failed preparation leaves that plane as it was, and the loop goes
        // on with the next.
        ExprNode *tree = x->trees[p % x->expr_count];
        if (!tree) continue;
        int32_t fresh = 1;
        if (pxm_expr_prepare(x, tree, inputs, &work, &fresh) != PXM_ERR_NONE) continue;
        if (void *m = pxm_expr_treecalc(x, tree)) expr_copy_plane(out.matrix(), m, 0, p);
    }
    return PXM_ERR_NONE;
}

void *pxm_expr_matrix_calc(Expr *x, void *inputs, void *outputs) {
    if (!x) return word_of(PXM_ERR_INVALID_PTR);
    // Held for the whole calculation, because it also writes x->plane and the matrices of the
    // nodes.
    Hold hold(x->lock);
    return word_of(calc(x, inputs, outputs));
}

void add_attr(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set) {
    auto *attr = static_cast<t_object *>(
        pxm_object_new(_pxm_sym_pxm_attr_offset, name, type, kUserAttrFlags, nullptr, set, static_cast<long>(offset)));
    if (attr) pxm_class_addattr(c, attr);
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_expr_init(void) {
    // A non-null g_class marks the set-up as done, so a repeated call changes nothing.
    if (g_class) return PXM_ERR_NONE;
    expr_syms();
    t_class *c = pxm_class_new("pxm_expr", method_of(pxm_expr_new), method_of(pxm_expr_free),
                               static_cast<long>(sizeof(Expr)), 0L);
    if (!c) {
        post("couldn't allocate memory for class pxm_expr");
        return PXM_ERR_NONE;
    }
    if (void *mop = pxm_object_new(_pxm_sym_pxm_mop, -1L, 1L)) pxm_class_addadornment(c, static_cast<t_object *>(mop));
    // The attribute needs two offsets, the element count and the array itself; the setter keeps
    // both in step.
    auto *expr = static_cast<t_object *>(pxm_object_new(
        _pxm_sym_pxm_attr_offset_array, "expr", _pxm_sym_symbol, static_cast<long>(kExprMax), kUserAttrFlags, nullptr,
        method_of(pxm_expr_setattr_expr), static_cast<long>(offsetof(Expr, expr_count)),
        static_cast<long>(offsetof(Expr, expr))));
    if (expr) pxm_class_addattr(c, expr);
    add_attr(c, "precision", _pxm_sym_symbol, offsetof(Expr, precision), method_of(set_precision));
    add_attr(c, "verbose", _pxm_sym_long, offsetof(Expr, verbose), method_of(set_verbose));
    add_attr(c, "cache", _pxm_sym_long, offsetof(Expr, cache), method_of(set_cache));
    pxm_class_addmethod(c, method_of(pxm_expr_matrix_calc), "matrix_calc", A_CANT, 0);
    pxm_class_register(c);
    g_class = c;
    // The record classes must exist before expr_tables_init, since the table records are instances
    // of them.
    expr_records_initclasses();
    pxm_expr_compile_patterns();
    expr_tables_init();
    return PXM_ERR_NONE;
}

}  // extern "C"
