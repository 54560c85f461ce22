// The variables' fills: a plane of an input, an extent, a coordinate ramp, or a plane of a matrix
// registered under a name.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "pxm_library.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// A fill needs a node with a matrix to write into; the root node is refused even if it has one.
bool usable(const ExprNode *node) { return node && !node->root && node->matrix; }

// The plane a ".p[n]" after the name asks for, or `plane` when there is none.
int32_t plane_of(const char *rest, int32_t plane) {
    // The digit is required, so ".p[]" and ".size" both leave the default plane in force. The
    // closing bracket is not looked at.
    if (std::strncmp(rest, ".p[", 3) != 0 || !std::isdigit(static_cast<unsigned char>(rest[3]))) return plane;
    int64_t p = 0;
    // Stops as soon as the value passes INT32_MAX, so the 64-bit sum cannot overflow however many
    // digits follow. ".p[2]" gives 2, and ".p[99999999999]" stops at 9999999999 and is cut to
    // INT32_MAX.
    for (const char *c = rest + 3; std::isdigit(static_cast<unsigned char>(*c)) && p <= INT32_MAX; ++c) p = p * 10 + (*c - '0');
    return p > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p);
}

void set_all(void *matrix, double v) {
    t_atom a;
    atom_setfloat(&a, v);
    const ExprSyms &s = expr_syms();
    pxm_object_method(matrix, s.setall, s.setall, 1L, &a);
}

// An input missing from the list is read as zeros and counts as success; only an unusable node is
// an error.
t_pxm_result copy_input(t_pxm_expr *x, ExprNode *node, void *inputs, int32_t index, int32_t plane) {
    if (!usable(node)) return PXM_ERR_GENERIC;
    void *input = list_element(inputs, index);
    if (input) expr_copy_plane(node->matrix, input, plane, 0);
    else set_all(node->matrix, 0.0);
    return PXM_ERR_NONE;
}

}  // namespace

t_pxm_result pxm_expr_var_in(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *, int32_t index, int32_t,
                             int32_t) {
    // Plain "in[i]" follows the plane the expression is working on, so its result changes with
    // x->plane.
    return copy_input(x, node, inputs, index, x->plane);
}

t_pxm_result pxm_expr_var_inplane(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *, int32_t index,
                                  int32_t param, int32_t) {
    // The plane was fixed when the name was registered, so x->plane plays no part.
    return copy_input(x, node, inputs, index, param);
}

t_pxm_result pxm_expr_var_dim(t_pxm_expr *, ExprNode *node, void *, pxm_matrix_info *info, int32_t index, int32_t,
                              int32_t) {
    if (!usable(node)) return PXM_ERR_GENERIC;
    // The extent is one number for the whole matrix, so every cell gets the same value.
    set_all(node->matrix, static_cast<double>(info->dim[index]));
    return PXM_ERR_NONE;
}

// A one-dimensional ramp along dimension `index` (0 to 1, -1 to 1, or 0, 1, 2 ... by mode),
// stretched across the other dimensions by the copy.
t_pxm_result pxm_expr_var_coord(t_pxm_expr *, ExprNode *node, void *, pxm_matrix_info *info, int32_t index,
                                int32_t mode, int32_t) {
    if (!usable(node)) return PXM_ERR_GENERIC;
    // A dimension that the matrix lacks, or one without a positive extent, counts as a single
    // position.
    const int32_t n = index < info->dimcount && info->dim[index] > 0 ? info->dim[index] : 1;
    // With n = 5, mode 0 steps by 0.25 through 0, 0.25, 0.5, 0.75, 1, and mode 1 by 0.5 from -1 to
    // 1. The divisor is n - 1 so that both ends are reached; for n = 1 that would be zero, and the
    // one cell just gets the start value. Mode 2 keeps the step of 1.
    double start = 0.0, step = 1.0;
    if (mode == 1) start = -1.0;
    if (n > 1 && mode == 0) step = 1.0 / (n - 1);
    if (n > 1 && mode == 1) step = 2.0 / (n - 1);
    pxm_matrix_info ramp_info;
    pxm_matrix_info_default(&ramp_info);
    ramp_info.type = _pxm_sym_float64;
    ramp_info.planecount = 1;
    ramp_info.dimcount = info->dimcount;
    // Every other extent is 1, so the ramp holds just n values whatever the size of the target.
    for (int32_t d = 0; d < PXM_MATRIX_MAX_DIMCOUNT; ++d) ramp_info.dim[d] = d == index ? n : 1;
    void *ramp = pxm_object_new(_pxm_sym_pxm_matrix, &ramp_info);
    if (!ramp) return PXM_ERR_GENERIC;
    char *data = nullptr;
    pxm_object_method(ramp, _pxm_sym_getdata, &data);
    // The strides are read back from the new matrix, since they are not set in ramp_info.
    pxm_matrix_info got;
    pxm_object_method(ramp, _pxm_sym_getinfo, &got);
    if (data) {
        // Beyond the dimension count the stride is 0; n is 1 there, so only the first cell is
        // written.
        const intptr_t stride = index < got.dimcount ? got.dimstride[index] : 0;
        double v = start;
        for (int32_t i = 0; i < n; ++i, v += step) std::memcpy(data + i * stride, &v, sizeof v);
    }
    pxm_object_method(node->matrix, _pxm_sym_frommatrix, ramp, nullptr);
    // The ramp belongs to this call alone and is freed once its values are in the node's matrix.
    pxm_object_free(ramp);
    return PXM_ERR_NONE;
}

// The full name is tried first, so a matrix registered as "foo.p[2]" wins over plane 2 of "foo".
// Failing that, the part before the first point is looked up and the rest may choose the plane;
// "foo.bar" reads "foo" at the plane passed in.
t_pxm_result pxm_expr_fetch_named(ExprNode *node, int32_t plane) {
    if (!usable(node) || !node->symbol()) return PXM_ERR_GENERIC;
    const char *name = node->symbol()->name;
    const size_t length = std::strlen(name);
    if (length > kExprNameChars) return PXM_ERR_GENERIC;
    if (void *m = pxm_object_findregistered(node->symbol())) {
        expr_copy_plane(node->matrix, m, plane, 0);
        return PXM_ERR_NONE;
    }
    if (const char *point = std::strchr(name, '.')) {
        const std::string head(name, static_cast<size_t>(point - name));
        if (void *m = pxm_object_findregistered(gensym(head.c_str()))) {
            expr_copy_plane(node->matrix, m, plane_of(point, plane), 0);
            return PXM_ERR_NONE;
        }
    }
    // A name that nobody has registered gives a cleared matrix and success, so the expression goes
    // on with it.
    pxm_object_method(node->matrix, expr_syms().clear);
    return PXM_ERR_NONE;
}

}  // namespace pxm
