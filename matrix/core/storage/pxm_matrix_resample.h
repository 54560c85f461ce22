// The resampling copy between matrices: dimensions 2 and up by nearest index, dimensions 0 and 1
// by nearest-neighbour or bilinear sampling, with cell-type conversion and a plane map.
#pragma once

#include "pxm_matrix.h"

namespace pxm {

// Copies the source cells into the destination over the first n dimensions (n = the larger of
// the two dimension counts). The record (or null) has been clamped to both matrices already.
void matrix_frommatrix_ndim(int32_t n, const t_pxm_matrix_conv_info *rec, const pxm_matrix_info &dinfo, char *dst,
                            const pxm_matrix_info &sinfo, const char *src);

// The two-dimensional kernel: dimension 0 and 1 of one slice of each matrix.
void matrix_frommatrix_2d(const t_pxm_matrix_conv_info *rec, const pxm_matrix_info &dinfo, char *dst,
                          const pxm_matrix_info &sinfo, const char *src);

}  // namespace pxm
