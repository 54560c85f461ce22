// "fromgworld" and "togworld" of the matrix class: pixels of an offscreen world copied into a
// matrix and back, with regions, a plane map and nearest or bilinear sampling.
#pragma once

#include "pxm_gworld.h"
#include "pxm_matrix.h"

namespace pxm {

t_pxm_result matrix_fromgworld(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info);
t_pxm_result matrix_togworld(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info);

}  // namespace pxm
