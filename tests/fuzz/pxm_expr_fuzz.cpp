// Fuzz target: matrix expressions. Any text is parsed (with every tree dump on some inputs) and
// evaluated over a 4 x 3 float32 matrix, which is also the expression's input 0 and a matrix
// registered under a name, without fault.
//
// The noise functors visit 2^n lattice corners for n coordinates, so the harness keeps calls to
// at most nine arguments, counted in the parsed trees; a longer call is a slow input, not a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "rux.h"

namespace {

void *g_expr = nullptr;
void *g_matrix = nullptr;

// Whether any node of the tree takes more arguments than a functor call may have here.
bool too_many_arguments(const pxm::ExprNode *node) {
    if (!node) return false;
    if (node->children.size() > 9) return true;
    for (const auto &child : node->children)
        if (too_many_arguments(child.get())) return true;
    return false;
}

bool slow_input(void *expr) {
    const auto *x = static_cast<const t_pxm_expr *>(expr);
    for (int32_t i = 0; i < x->expr_count && i < pxm::kExprMax; ++i)
        if (too_many_arguments(x->trees[i])) return true;
    return false;
}

void set_long(void *x, const char *attr, t_atom_long v) {
    t_atom a;
    atom_setlong(&a, v);
    object_attr_setvalueof(x, gensym(attr), 1, &a);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = 2;
    info.dim[0] = 4;
    info.dim[1] = 3;
    g_matrix = pxm_object_new(gensym("pxm_matrix"), &info);
    g_expr = pxm_object_new(gensym("pxm_expr"));
    if (!g_matrix || !g_expr) std::abort();
    pxm_object_register(g_matrix, gensym("fuzz_named"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    t_atom half;
    atom_setfloat(&half, 0.5);
    pxm_object_method(g_matrix, gensym("setall"), gensym("setall"), 1L, &half);
    set_long(g_expr, "verbose", size % 5 == 0);
    set_long(g_expr, "cache", size % 3 != 0);
    t_atom precision;
    atom_setsym(&precision, gensym(size % 7 == 0 ? "float64" : "float32"));
    object_attr_setvalueof(g_expr, gensym("precision"), 1, &precision);
    // A symbol's text ends at its first zero byte.
    t_atom expr;
    atom_setsym(&expr, gensym(text.c_str()));
    object_attr_setvalueof(g_expr, gensym("expr"), 1, &expr);
    if (!slow_input(g_expr)) {
        pxm_object_method(g_expr, gensym("matrix_calc"), g_matrix, g_matrix);
        pxm_object_method(g_expr, gensym("matrix_calc"), g_matrix, g_matrix);
    }
    rux::console_pending_clear();
    return 0;
}
