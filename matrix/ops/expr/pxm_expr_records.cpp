// The record classes of the expression tables: "pxm_expr_mxfn" for the variables and
// "pxm_expr_infixop" for the infix signs. Records live as long as the process; the tables that
// hold them are built once and only read afterwards.
#include "matrix/ops/expr/pxm_expr.h"

#include "pxm_library.h"
#include "rux_class.h"
#include "rux_object.h"

namespace pxm {

namespace {

t_class *g_mxfn = nullptr;
t_class *g_infixop = nullptr;

template <typename F> t_method method_of(F f) { return reinterpret_cast<t_method>(f); }

// The constructor takes its values as the words given to pxm_object_new; nothing of a record is
// owned elsewhere, so the class has no free method.
t_class *record_class(const char *name, t_method mnew, long size) {
    t_class *c = pxm_class_new(name, mnew, nullptr, size, A_CANT, 0);
    if (c) pxm_class_register(c);
    return c;
}

}  // namespace

void expr_records_initclasses() {
    if (!g_mxfn)
        g_mxfn = record_class("pxm_expr_mxfn", method_of(pxm_expr_mxfn_new), sizeof(t_pxm_expr_mxfn));
    if (!g_infixop)
        g_infixop = record_class("pxm_expr_infixop", method_of(pxm_expr_infixop_new), sizeof(t_pxm_expr_infixop));
}

t_pxm_expr_mxfn *pxm_expr_mxfn_new(ExprVarFn callback, long index, long param, long extra, long refresh) {
    auto *x = g_mxfn ? static_cast<t_pxm_expr_mxfn *>(object_alloc(g_mxfn)) : nullptr;
    if (!x) return nullptr;
    x->callback = callback;
    x->index = static_cast<int32_t>(index);
    x->param = static_cast<int32_t>(param);
    x->extra = static_cast<int32_t>(extra);
    x->refresh = static_cast<int32_t>(refresh);
    return x;
}

t_pxm_expr_infixop *pxm_expr_infixop_new(t_symbol *infix, t_symbol *prefix, long precedence) {
    auto *x = g_infixop ? static_cast<t_pxm_expr_infixop *>(object_alloc(g_infixop)) : nullptr;
    if (!x) return nullptr;
    x->infix = infix;
    x->prefix = prefix;
    x->precedence = static_cast<int32_t>(precedence);
    return x;
}

}  // namespace pxm
