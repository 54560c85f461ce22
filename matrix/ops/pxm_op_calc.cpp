// The row work of "pxm_op": a recursion over the dimensions above the second, and per row one
// kernel call per plane, or a single call over the whole row when every plane uses the same
// kernel and the three matrices lay their planes out alike.
//
// A matrix of extent 1 along a dimension the calculation runs over (or with fewer dimensions) is
// read with stride 0 there: its single cell, row or slice is repeated. Its own strides would
// step into data it does not have.
#include <climits>
#include <cstdint>

#include "pxm_library.h"
#include "matrix/ops/pxm_op.h"

namespace {

constexpr int kOperands = 3;

int32_t extent(const pxm_matrix_info *info, int32_t d) {
    return d < info->dimcount && info->dim[d] > 1 ? info->dim[d] : 1;
}

// The step of a matrix along dimension d in bytes; 0 where it has a single position.
intptr_t step(const pxm_matrix_info *info, int32_t d) {
    return extent(info, d) > 1 ? static_cast<intptr_t>(info->dimstride[d]) : 0;
}

int32_t element_size(const t_symbol *type) {
    if (type == _pxm_sym_char) return 1;
    if (type == _pxm_sym_long || type == _pxm_sym_float32) return 4;
    if (type == _pxm_sym_float64) return 8;
    return 0;
}

struct Calc {
    t_pxm_op_vector_fn *kernels;
    int32_t *dim;
    int32_t planecount;
    pxm_matrix_info *info[kOperands];
};

void rows(const Calc &c, char *const data[kOperands]) {
    const int32_t es = element_size(c.info[0]->type);
    if (es == 0) return;
    const int32_t n = c.dim[0], nrows = c.dim[1], planes = c.planecount;
    if (n < 1 || nrows < 1 || planes < 1) return;

    int32_t own_planes[kOperands];
    bool wide[kOperands];
    intptr_t row_step[kOperands];
    for (int k = 0; k < kOperands; ++k) {
        own_planes[k] = c.info[k]->planecount > 0 ? c.info[k]->planecount : 1;
        wide[k] = extent(c.info[k], 0) > 1;
        row_step[k] = step(c.info[k], 1);
    }

    bool fused = wide[0] && wide[1] && wide[2] && own_planes[0] == own_planes[1] &&
                 own_planes[1] == own_planes[2] && static_cast<int64_t>(n) * planes <= INT32_MAX;
    for (int32_t p = 1; fused && p < planes; ++p) fused = c.kernels[p] == c.kernels[0];

    for (int32_t r = 0; r < nrows; ++r) {
        char *row[kOperands];
        for (int k = 0; k < kOperands; ++k) row[k] = data[k] + r * row_step[k];
        if (fused) {
            const t_pxm_vector_arg a = {row[0], 1}, b = {row[1], 1}, o = {row[2], 1};
            c.kernels[0](n * planes, c.kernels, &a, &b, &o);
            continue;
        }
        for (int32_t p = 0; p < planes; ++p) {
            t_pxm_vector_arg arg[kOperands];
            for (int k = 0; k < kOperands; ++k) {
                arg[k].data = row[k] + static_cast<intptr_t>(p % own_planes[k]) * es;
                arg[k].stride = wide[k] ? own_planes[k] : 0;
            }
            c.kernels[p](n, c.kernels, &arg[0], &arg[1], &arg[2]);
        }
    }
}

void walk(const Calc &c, int32_t d, char *const data[kOperands]) {
    if (d < 1) return;
    if (d == 1) {
        c.dim[1] = 1;
        d = 2;
    }
    if (d == 2) {
        rows(c, data);
        return;
    }
    const int32_t top = d - 1;
    intptr_t slice_step[kOperands];
    for (int k = 0; k < kOperands; ++k) slice_step[k] = step(c.info[k], top);
    for (int32_t i = 0; i < c.dim[top]; ++i) {
        char *slice[kOperands];
        for (int k = 0; k < kOperands; ++k) slice[k] = data[k] + i * slice_step[k];
        walk(c, top, slice);
    }
}

}  // namespace

extern "C" void pxm_op_calculate_ndim(t_pxm_op_vector_fn *kernels, long dimcount, int32_t *dim, long planecount,
                                      pxm_matrix_info *in1_info, char *in1_data, pxm_matrix_info *in2_info,
                                      char *in2_data, pxm_matrix_info *out_info, char *out_data) {
    if (!kernels || !dim || !in1_info || !in2_info || !out_info) return;
    const int32_t d = static_cast<int32_t>(dimcount);
    if (d > PXM_MATRIX_MAX_DIMCOUNT) return;
    const int32_t planes = static_cast<int32_t>(planecount);
    const Calc c = {kernels, dim, planes > PXM_OP_MAX_WORDS ? PXM_OP_MAX_WORDS : planes,
                    {in1_info, in2_info, out_info}};
    char *const data[kOperands] = {in1_data, in2_data, out_data};
    walk(c, d, data);
}
