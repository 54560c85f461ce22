// The operator record class "pxm_op_fn" and the lookups of the operator registry.
#include "matrix/ops/pxm_op_fn.h"

#include "pxm_library.h"
#include "matrix/ops/pxm_op_vector_internal.h"
#include "rux_class.h"

namespace {

t_class *g_class = nullptr;

}  // namespace

extern "C" {

t_hashtab *pxm_op_registry = nullptr;

t_class *pxm_op_fn_class(void) { return g_class; }

t_class *pxm_op_fn_initclass(void) {
    if (g_class) return g_class;
    // The constructor takes its name and operand count as the words given to pxm_object_new.
    t_class *c = pxm_class_new("pxm_op_fn", reinterpret_cast<t_method>(pxm_op_fn_new),
                               reinterpret_cast<t_method>(pxm_op_fn_free), sizeof(t_pxm_op_fn), A_CANT, 0);
    if (!c) return nullptr;
    pxm_class_register(c);
    g_class = c;
    return c;
}

t_pxm_op_fn *pxm_op_fn_new(t_symbol *name, long operand_count) {
    if (!g_class) return nullptr;
    auto *x = static_cast<t_pxm_op_fn *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->name = name;
    x->operand_count = static_cast<int32_t>(operand_count);
    x->kernel_char = x->kernel_long = x->kernel_float32 = x->kernel_float64 = pxm_op_vector_nop;
    return x;
}

// Records live as long as the process; nothing of theirs is owned elsewhere.
void pxm_op_fn_free(t_pxm_op_fn *) {}

t_pxm_op_fn *pxm_op_fn_lookup(t_symbol *word) {
    t_hashtab *table = pxm_op_registry;
    if (!table || !word) return nullptr;
    t_object *found = nullptr;
    if (hashtab_lookup(table, word, &found) != 0) return nullptr;
    return reinterpret_cast<t_pxm_op_fn *>(found);
}

t_pxm_op_vector_fn pxm_op_fn_kernel(t_symbol *word, t_symbol *type) {
    const t_pxm_op_fn *f = pxm_op_fn_lookup(word);
    if (!f || !type) return pxm_op_vector_nop;
    if (type == _pxm_sym_char) return f->kernel_char;
    if (type == _pxm_sym_long) return f->kernel_long;
    if (type == _pxm_sym_float32) return f->kernel_float32;
    if (type == _pxm_sym_float64) return f->kernel_float64;
    return pxm_op_vector_nop;
}

}  // extern "C"
