// Helpers shared by the matrix sources of the geometry functions.
#ifndef PXM_GEOM_INTERNAL_H
#define PXM_GEOM_INTERNAL_H

#include "pxm_geometry.h"

namespace pxm_geom {

// Write three rows into the upper-left block of an n x n matrix stored column by column.
void put_block(float *vals, int n, const float rows[3][3]);
void rotation_from_quat(float *vals, int n, const t_pxm_quat *q);
void rotation_from_axisangle(float *vals, int n, const t_pxm_vec3 *axis, float angle);
void rotation_from_uv(float *vals, int n, const t_pxm_vec3 *u, const t_pxm_vec3 *v);
// A determinant whose magnitude is below 0.00001 counts as 0.00001.
float inverse_guard(float d);

}  // namespace pxm_geom

#endif
