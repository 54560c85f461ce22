/* pxmlib's geometry: 2-, 3- and 4-component single-precision vectors, quaternions, triangles,
 * 3 x 3 and 4 x 4 matrices stored column by column (element (r, c) at 3c + r and 4c + r), and
 * the virtual trackballs with their rotation helpers. Every function works on caller-owned
 * structures, allocates nothing and never fails; outputs may alias inputs. */
#ifndef PXM_GEOMETRY_H
#define PXM_GEOMETRY_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

typedef struct { float x, y; } t_pxm_vec2;
typedef struct { float x, y, z; } t_pxm_vec3;
typedef struct { float x, y, z, w; } t_pxm_vec4;
/* x, y, z is the vector part, w the scalar part. */
typedef struct { float x, y, z, w; } t_pxm_quat;
typedef struct { float vals[9]; } t_pxm_mat3;
typedef struct { float vals[16]; } t_pxm_mat4;

/* t_pxm_vec2 */
PXM_API t_pxm_vec2 *pxm_vec2_assign(t_pxm_vec2 *dst, const t_pxm_vec2 *src);
PXM_API t_pxm_vec2 *pxm_vec2_fill(t_pxm_vec2 *v, float s);
PXM_API t_pxm_vec2 *pxm_vec2_from_coords(t_pxm_vec2 *v, float x, float y);
PXM_API void pxm_vec2_to_coords(const t_pxm_vec2 *v, float *x, float *y);
PXM_API void pxm_vec2_from_array(t_pxm_vec2 *dst, const float *a);
PXM_API void pxm_vec2_to_array(const t_pxm_vec2 *src, float *a);
PXM_API int32_t pxm_vec2_equal(const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API int32_t pxm_vec2_not_equal(const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API float pxm_vec2_get_coord(const t_pxm_vec2 *v, int32_t index);
PXM_API t_pxm_vec2 *pxm_vec2_negate(t_pxm_vec2 *v);
PXM_API t_pxm_vec2 *pxm_vec2_add(t_pxm_vec2 *dst, const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API t_pxm_vec2 *pxm_vec2_sub(t_pxm_vec2 *dst, const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API t_pxm_vec2 *pxm_vec2_mult(t_pxm_vec2 *dst, const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API t_pxm_vec2 *pxm_vec2_div(t_pxm_vec2 *dst, const t_pxm_vec2 *v, float s);
PXM_API t_pxm_vec2 *pxm_vec2_scale(t_pxm_vec2 *dst, const t_pxm_vec2 *v, float s);
PXM_API t_pxm_vec2 *pxm_vec2_accum_add(t_pxm_vec2 *v, const t_pxm_vec2 *w);
PXM_API t_pxm_vec2 *pxm_vec2_accum_sub(t_pxm_vec2 *v, const t_pxm_vec2 *w);
PXM_API t_pxm_vec2 *pxm_vec2_accum_scale(t_pxm_vec2 *v, float s);
PXM_API t_pxm_vec2 *pxm_vec2_min(t_pxm_vec2 *dst, const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API t_pxm_vec2 *pxm_vec2_max(t_pxm_vec2 *dst, const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API t_pxm_vec2 *pxm_vec2_lerp(t_pxm_vec2 *dst, float t, const t_pxm_vec2 *a, const t_pxm_vec2 *b);
PXM_API float pxm_vec2_mag_sqr(const t_pxm_vec2 *v);
PXM_API float pxm_vec2_mag(const t_pxm_vec2 *v);
PXM_API int32_t pxm_vec2_is_valid(const t_pxm_vec2 *v);

/* t_pxm_vec3 */
PXM_API t_pxm_vec3 *pxm_vec3_assign(t_pxm_vec3 *dst, const t_pxm_vec3 *src);
PXM_API t_pxm_vec3 *pxm_vec3_fill(t_pxm_vec3 *v, float s);
PXM_API t_pxm_vec3 *pxm_vec3_from_coords(t_pxm_vec3 *v, float x, float y, float z);
PXM_API void pxm_vec3_to_coords(const t_pxm_vec3 *v, float *x, float *y, float *z);
PXM_API void pxm_vec3_from_array(t_pxm_vec3 *dst, const float *a);
PXM_API void pxm_vec3_to_array(const t_pxm_vec3 *src, float *a);
PXM_API int32_t pxm_vec3_equal(const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API int32_t pxm_vec3_not_equal(const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API float pxm_vec3_get_coord(const t_pxm_vec3 *v, int32_t index);
PXM_API t_pxm_vec3 *pxm_vec3_negate(t_pxm_vec3 *v);
PXM_API t_pxm_vec3 *pxm_vec3_add(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API t_pxm_vec3 *pxm_vec3_sub(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API t_pxm_vec3 *pxm_vec3_mult(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API t_pxm_vec3 *pxm_vec3_div(t_pxm_vec3 *dst, const t_pxm_vec3 *v, float s);
PXM_API t_pxm_vec3 *pxm_vec3_scale(t_pxm_vec3 *dst, const t_pxm_vec3 *v, float s);
PXM_API t_pxm_vec3 *pxm_vec3_accum_add(t_pxm_vec3 *v, const t_pxm_vec3 *w);
PXM_API t_pxm_vec3 *pxm_vec3_accum_sub(t_pxm_vec3 *v, const t_pxm_vec3 *w);
PXM_API t_pxm_vec3 *pxm_vec3_accum_scale(t_pxm_vec3 *v, float s);
PXM_API t_pxm_vec3 *pxm_vec3_min(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API t_pxm_vec3 *pxm_vec3_max(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API t_pxm_vec3 *pxm_vec3_lerp(t_pxm_vec3 *dst, float t, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API float pxm_vec3_dot(const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API float pxm_vec3_mag_sqr(const t_pxm_vec3 *v);
PXM_API float pxm_vec3_mag(const t_pxm_vec3 *v);
PXM_API float pxm_vec3_normalize(t_pxm_vec3 *v);
PXM_API int32_t pxm_vec3_is_valid(const t_pxm_vec3 *v);

/* t_pxm_vec4 */
PXM_API t_pxm_vec4 *pxm_vec4_assign(t_pxm_vec4 *dst, const t_pxm_vec4 *src);
PXM_API t_pxm_vec4 *pxm_vec4_fill(t_pxm_vec4 *v, float s);
PXM_API t_pxm_vec4 *pxm_vec4_from_coords(t_pxm_vec4 *v, float x, float y, float z, float w);
PXM_API void pxm_vec4_to_coords(const t_pxm_vec4 *v, float *x, float *y, float *z, float *w);
PXM_API void pxm_vec4_from_array(t_pxm_vec4 *dst, const float *a);
PXM_API void pxm_vec4_to_array(const t_pxm_vec4 *src, float *a);
PXM_API int32_t pxm_vec4_equal(const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API int32_t pxm_vec4_not_equal(const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API float pxm_vec4_get_coord(const t_pxm_vec4 *v, int32_t index);
PXM_API t_pxm_vec4 *pxm_vec4_negate(t_pxm_vec4 *v);
PXM_API t_pxm_vec4 *pxm_vec4_add(t_pxm_vec4 *dst, const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API t_pxm_vec4 *pxm_vec4_sub(t_pxm_vec4 *dst, const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API t_pxm_vec4 *pxm_vec4_mult(t_pxm_vec4 *dst, const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API t_pxm_vec4 *pxm_vec4_div(t_pxm_vec4 *dst, const t_pxm_vec4 *v, float s);
PXM_API t_pxm_vec4 *pxm_vec4_scale(t_pxm_vec4 *dst, const t_pxm_vec4 *v, float s);
PXM_API t_pxm_vec4 *pxm_vec4_accum_add(t_pxm_vec4 *v, const t_pxm_vec4 *w);
PXM_API t_pxm_vec4 *pxm_vec4_accum_sub(t_pxm_vec4 *v, const t_pxm_vec4 *w);
PXM_API t_pxm_vec4 *pxm_vec4_accum_scale(t_pxm_vec4 *v, float s);
PXM_API t_pxm_vec4 *pxm_vec4_min(t_pxm_vec4 *dst, const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API t_pxm_vec4 *pxm_vec4_max(t_pxm_vec4 *dst, const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API t_pxm_vec4 *pxm_vec4_lerp(t_pxm_vec4 *dst, float t, const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API float pxm_vec4_dot(const t_pxm_vec4 *a, const t_pxm_vec4 *b);
PXM_API float pxm_vec4_mag_sqr(const t_pxm_vec4 *v);
PXM_API float pxm_vec4_mag(const t_pxm_vec4 *v);
PXM_API float pxm_vec4_normalize(t_pxm_vec4 *v);
PXM_API int32_t pxm_vec4_is_valid(const t_pxm_vec4 *v);

/* t_pxm_quat */
PXM_API t_pxm_quat *pxm_quat_assign(t_pxm_quat *dst, const t_pxm_quat *src);
PXM_API t_pxm_quat *pxm_quat_fill(t_pxm_quat *v, float s);
PXM_API t_pxm_quat *pxm_quat_from_coords(t_pxm_quat *v, float x, float y, float z, float w);
PXM_API void pxm_quat_to_coords(const t_pxm_quat *v, float *x, float *y, float *z, float *w);
PXM_API void pxm_quat_from_array(t_pxm_quat *dst, const float *a);
PXM_API void pxm_quat_to_array(const t_pxm_quat *src, float *a);
PXM_API int32_t pxm_quat_equal(const t_pxm_quat *a, const t_pxm_quat *b);
PXM_API int32_t pxm_quat_not_equal(const t_pxm_quat *a, const t_pxm_quat *b);
PXM_API float pxm_quat_get_coord(const t_pxm_quat *v, int32_t index);
PXM_API t_pxm_quat *pxm_quat_negate(t_pxm_quat *v);
PXM_API t_pxm_quat *pxm_quat_div(t_pxm_quat *dst, const t_pxm_quat *v, float s);
PXM_API t_pxm_quat *pxm_quat_scale(t_pxm_quat *dst, const t_pxm_quat *v, float s);
PXM_API t_pxm_quat *pxm_quat_accum_scale(t_pxm_quat *v, float s);
PXM_API t_pxm_quat *pxm_quat_min(t_pxm_quat *dst, const t_pxm_quat *a, const t_pxm_quat *b);
PXM_API t_pxm_quat *pxm_quat_max(t_pxm_quat *dst, const t_pxm_quat *a, const t_pxm_quat *b);
PXM_API float pxm_quat_dot(const t_pxm_quat *a, const t_pxm_quat *b);
PXM_API float pxm_quat_mag_sqr(const t_pxm_quat *v);
PXM_API float pxm_quat_mag(const t_pxm_quat *v);
PXM_API float pxm_quat_normalize(t_pxm_quat *v);
PXM_API int32_t pxm_quat_is_valid(const t_pxm_quat *v);
/* Vector, quaternion and triangle operations of one type only. */
PXM_API t_pxm_vec3 *pxm_vec3_cross(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b);
PXM_API t_pxm_vec3 *pxm_vec3_madd(t_pxm_vec3 *v, const t_pxm_vec3 *w, float s);
/* The mirror image of l about n: 2 (n . l) n - l. */
PXM_API t_pxm_vec3 *pxm_vec3_reflect(t_pxm_vec3 *dst, const t_pxm_vec3 *n, const t_pxm_vec3 *l);
PXM_API t_pxm_vec3 *pxm_vec3_orthogonalize(t_pxm_vec3 *v, const t_pxm_vec3 *n);
PXM_API t_pxm_vec3 *pxm_vec3_orthonormalize(t_pxm_vec3 *v, const t_pxm_vec3 *n);
/* The direction through the centre of texel (x, y) of cube-map face 0..5 of size x size texels. */
PXM_API t_pxm_vec3 *pxm_vec3_cubemap_normal(t_pxm_vec3 *dst, int32_t face, int32_t x, int32_t y, int32_t size);
PXM_API t_pxm_quat *pxm_quat_get_conj(t_pxm_quat *dst, const t_pxm_quat *q);
PXM_API t_pxm_quat *pxm_quat_conj(t_pxm_quat *q);
/* The Hamilton product a b. */
PXM_API t_pxm_quat *pxm_quat_mult(t_pxm_quat *dst, const t_pxm_quat *a, const t_pxm_quat *b);
/* The rotation a followed by b: the Hamilton product b a. */
PXM_API t_pxm_quat *pxm_quat_add(t_pxm_quat *dst, const t_pxm_quat *a, const t_pxm_quat *b);
/* Spherical interpolation without a shorter-arc correction. */
PXM_API t_pxm_quat *pxm_quat_slerp(t_pxm_quat *dst, float t, const t_pxm_quat *a, const t_pxm_quat *b);
/* The rotation by angle radians about the axis (normalised on a copy). */
PXM_API t_pxm_quat *pxm_quat_from_axisangle(t_pxm_quat *q, const t_pxm_vec3 *axis, float angle);
PXM_API t_pxm_quat *pxm_quat_from_mat3(t_pxm_quat *q, const t_pxm_mat3 *m);
PXM_API t_pxm_quat *pxm_quat_from_mat4(t_pxm_quat *q, const t_pxm_mat4 *m);
/* The rotation of a drag from p1 to p2 (window coordinates, centre 0, 0) on a sphere of the radius. */
PXM_API t_pxm_quat *pxm_quat_trackball(t_pxm_quat *q, const t_pxm_vec2 *p1, const t_pxm_vec2 *p2, float radius);

PXM_API float pxm_tri_perimeter(const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2);
PXM_API float pxm_tri_area(const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2);
/* Store the centre of the circumscribed (inscribed) circle and return its radius. The inscribed
 * circle of a degenerate triangle is 0 and leaves the centre as it was. */
PXM_API float pxm_tri_find_circ_circle(t_pxm_vec3 *centre, const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2);
PXM_API float pxm_tri_find_in_circle(t_pxm_vec3 *centre, const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2);

/* 3 x 3 matrices. The array3x3 forms take three row pointers. */
PXM_API t_pxm_mat3 *pxm_mat3_assign(t_pxm_mat3 *dst, const t_pxm_mat3 *src);
PXM_API void pxm_mat3_from_array(t_pxm_mat3 *m, const float *a);
PXM_API void pxm_mat3_to_array(const t_pxm_mat3 *m, float *a);
PXM_API void pxm_mat3_from_array3x3(t_pxm_mat3 *m, float **rows);
PXM_API void pxm_mat3_to_array3x3(const t_pxm_mat3 *m, float **rows);
PXM_API t_pxm_mat3 *pxm_mat3_from_coords(t_pxm_mat3 *m, float e0, float e1, float e2, float e3, float e4,
                                         float e5, float e6, float e7, float e8);
PXM_API void pxm_mat3_to_coords(const t_pxm_mat3 *m, float *e0, float *e1, float *e2, float *e3, float *e4,
                                float *e5, float *e6, float *e7, float *e8);
PXM_API float pxm_mat3_get_coord(const t_pxm_mat3 *m, int32_t row, int32_t col);
PXM_API void pxm_mat3_set_col(t_pxm_mat3 *m, int32_t col, const t_pxm_vec3 *v);
PXM_API void pxm_mat3_get_col(t_pxm_vec3 *dst, const t_pxm_mat3 *m, int32_t col);
PXM_API void pxm_mat3_set_row(t_pxm_mat3 *m, int32_t row, const t_pxm_vec3 *v);
PXM_API void pxm_mat3_get_row(t_pxm_vec3 *dst, const t_pxm_mat3 *m, int32_t row);
PXM_API t_pxm_mat3 *pxm_mat3_negate(t_pxm_mat3 *m);
PXM_API t_pxm_mat3 *pxm_mat3_transpose(t_pxm_mat3 *m);
PXM_API t_pxm_mat3 *pxm_mat3_get_transpose(t_pxm_mat3 *dst, const t_pxm_mat3 *m);
PXM_API t_pxm_mat3 *pxm_mat3_accum_add(t_pxm_mat3 *m, const t_pxm_mat3 *n);
PXM_API t_pxm_mat3 *pxm_mat3_accum_sub(t_pxm_mat3 *m, const t_pxm_mat3 *n);
PXM_API t_pxm_mat3 *pxm_mat3_accum_scale(t_pxm_mat3 *m, float s);
PXM_API t_pxm_mat3 *pxm_mat3_add(t_pxm_mat3 *dst, const t_pxm_mat3 *a, const t_pxm_mat3 *b);
PXM_API t_pxm_mat3 *pxm_mat3_mult(t_pxm_mat3 *dst, const t_pxm_mat3 *a, const t_pxm_mat3 *b);
/* The adjugate over the determinant; a determinant below 0.00001 in magnitude counts as 0.00001. */
PXM_API t_pxm_mat3 *pxm_mat3_get_inverse(t_pxm_mat3 *dst, const t_pxm_mat3 *m);
PXM_API float pxm_mat3_determinant(const t_pxm_mat3 *m);
PXM_API t_pxm_vec3 *pxm_mat3_mult_vec3(t_pxm_vec3 *dst, const t_pxm_mat3 *m, const t_pxm_vec3 *v);
PXM_API t_pxm_mat3 *pxm_mat3_from_quat(t_pxm_mat3 *m, const t_pxm_quat *q);
PXM_API t_pxm_mat3 *pxm_mat3_from_axisangle(t_pxm_mat3 *m, const t_pxm_vec3 *axis, float angle);
PXM_API t_pxm_mat3 *pxm_mat3_from_uv(t_pxm_mat3 *m, const t_pxm_vec3 *u, const t_pxm_vec3 *v);
PXM_API t_pxm_mat3 *pxm_mat3_from_mat4(t_pxm_mat3 *dst, const t_pxm_mat4 *m);
/* Rows tangent, bitangent, normal of a triangle with texture coordinates (two floats each); the
 * normal may be null. */
PXM_API t_pxm_mat3 *pxm_mat3_tangent_basis(t_pxm_mat3 *m, const t_pxm_vec3 *p0, const t_pxm_vec3 *p1,
                                           const t_pxm_vec3 *p2, const float *uv0, const float *uv1,
                                           const float *uv2, const t_pxm_vec3 *normal);

/* 4 x 4 matrices. The array4x4 forms take four row pointers. */
PXM_API t_pxm_mat4 *pxm_mat4_assign(t_pxm_mat4 *dst, const t_pxm_mat4 *src);
PXM_API void pxm_mat4_from_array(t_pxm_mat4 *m, const float *a);
PXM_API void pxm_mat4_to_array(const t_pxm_mat4 *m, float *a);
PXM_API void pxm_mat4_from_array4x4(t_pxm_mat4 *m, float **rows);
PXM_API void pxm_mat4_to_array4x4(const t_pxm_mat4 *m, float **rows);
PXM_API t_pxm_mat4 *pxm_mat4_from_coords(t_pxm_mat4 *m, float e0, float e1, float e2, float e3, float e4,
                                         float e5, float e6, float e7, float e8, float e9, float e10,
                                         float e11, float e12, float e13, float e14, float e15);
PXM_API void pxm_mat4_to_coords(const t_pxm_mat4 *m, float *e0, float *e1, float *e2, float *e3, float *e4,
                                float *e5, float *e6, float *e7, float *e8, float *e9, float *e10,
                                float *e11, float *e12, float *e13, float *e14, float *e15);
PXM_API float pxm_mat4_get_coord(const t_pxm_mat4 *m, int32_t row, int32_t col);
PXM_API void pxm_mat4_set_col(t_pxm_mat4 *m, int32_t col, const t_pxm_vec4 *v);
PXM_API void pxm_mat4_get_col(t_pxm_vec4 *dst, const t_pxm_mat4 *m, int32_t col);
PXM_API void pxm_mat4_set_row(t_pxm_mat4 *m, int32_t row, const t_pxm_vec4 *v);
PXM_API void pxm_mat4_get_row(t_pxm_vec4 *dst, const t_pxm_mat4 *m, int32_t row);
PXM_API t_pxm_mat4 *pxm_mat4_negate(t_pxm_mat4 *m);
PXM_API t_pxm_mat4 *pxm_mat4_transpose(t_pxm_mat4 *m);
PXM_API t_pxm_mat4 *pxm_mat4_get_transpose(t_pxm_mat4 *dst, const t_pxm_mat4 *m);
PXM_API t_pxm_mat4 *pxm_mat4_accum_add(t_pxm_mat4 *m, const t_pxm_mat4 *n);
PXM_API t_pxm_mat4 *pxm_mat4_add(t_pxm_mat4 *dst, const t_pxm_mat4 *a, const t_pxm_mat4 *b);
PXM_API t_pxm_mat4 *pxm_mat4_mult(t_pxm_mat4 *dst, const t_pxm_mat4 *a, const t_pxm_mat4 *b);
/* Cofactors over the determinant; a determinant below 0.00001 in magnitude counts as 0.00001. */
PXM_API t_pxm_mat4 *pxm_mat4_get_inverse(t_pxm_mat4 *dst, const t_pxm_mat4 *m);
/* The inverse of a rotation plus translation. */
PXM_API t_pxm_mat4 *pxm_mat4_get_inverse_rot_trans(t_pxm_mat4 *dst, const t_pxm_mat4 *m);
PXM_API t_pxm_vec3 *pxm_mat4_mult_vec3(t_pxm_vec3 *dst, const t_pxm_mat4 *m, const t_pxm_vec3 *v);
PXM_API t_pxm_vec3 *pxm_mat4_mult_vec3_dir(t_pxm_vec3 *dst, const t_pxm_mat4 *m, const t_pxm_vec3 *v);
/* M (v, 1) over its w, undivided when |w| < 0.00001. */
PXM_API t_pxm_vec3 *pxm_mat4_mult_vec3_pos(t_pxm_vec3 *dst, const t_pxm_mat4 *m, const t_pxm_vec3 *v);
PXM_API t_pxm_vec4 *pxm_mat4_mult_vec4(t_pxm_vec4 *dst, const t_pxm_mat4 *m, const t_pxm_vec4 *v);
/* The rotation forms write the upper-left 3 x 3 block only. */
PXM_API t_pxm_mat4 *pxm_mat4_from_quat(t_pxm_mat4 *m, const t_pxm_quat *q);
PXM_API t_pxm_mat4 *pxm_mat4_from_axisangle(t_pxm_mat4 *m, const t_pxm_vec3 *axis, float angle);
PXM_API t_pxm_mat4 *pxm_mat4_from_uv(t_pxm_mat4 *m, const t_pxm_vec3 *u, const t_pxm_vec3 *v);
PXM_API t_pxm_mat4 *pxm_mat4_from_mat3(t_pxm_mat4 *m, const t_pxm_mat3 *n);
PXM_API t_pxm_vec3 *pxm_mat4_get_translation(t_pxm_vec3 *dst, const t_pxm_mat4 *m);
PXM_API t_pxm_mat4 *pxm_mat4_set_translation(t_pxm_mat4 *m, const t_pxm_vec3 *v);
PXM_API t_pxm_vec3 *pxm_mat4_get_scale(t_pxm_vec3 *dst, const t_pxm_mat4 *m);
PXM_API t_pxm_mat4 *pxm_mat4_set_scale(t_pxm_mat4 *m, const t_pxm_vec3 *v);
PXM_API t_pxm_mat4 *pxm_mat4_ortho(t_pxm_mat4 *m, float left, float right, float bottom, float top, float near_z,
                                   float far_z);
PXM_API t_pxm_mat4 *pxm_mat4_frustum(t_pxm_mat4 *m, float left, float right, float bottom, float top,
                                     float near_z, float far_z);
/* fovy in degrees. */
PXM_API t_pxm_mat4 *pxm_mat4_perspective(t_pxm_mat4 *m, float fovy, float aspect, float near_z, float far_z);
PXM_API t_pxm_mat4 *pxm_mat4_look_at(t_pxm_mat4 *m, const t_pxm_vec3 *eye, const t_pxm_vec3 *centre,
                                     const t_pxm_vec3 *up);

/* The vector as a row: M transposed applied to it. */
PXM_API t_pxm_vec3 *pxm_vec3_mult_mat3(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat3 *m);
PXM_API t_pxm_vec3 *pxm_vec3_mult_mat4(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat4 *m);
PXM_API t_pxm_vec3 *pxm_vec3_mult_mat4_dir(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat4 *m);
PXM_API t_pxm_vec3 *pxm_vec3_mult_mat4_pos(t_pxm_vec3 *dst, const t_pxm_vec3 *v, const t_pxm_mat4 *m);
PXM_API t_pxm_vec4 *pxm_vec4_mult_mat4(t_pxm_vec4 *dst, const t_pxm_vec4 *v, const t_pxm_mat4 *m);

/* The classic trackball's float 3-vector helpers (three floats) and their double forms. The
 * normalising forms leave a zero vector zero. */
PXM_API float *vzero(float *v);
PXM_API float *vset(float *v, float x, float y, float z);
PXM_API void vcopy(const float *src, float *dst);
PXM_API void vadd(const float *a, const float *b, float *out);
PXM_API void vsub(const float *a, const float *b, float *out);
PXM_API float *vscale(float *v, float s);
PXM_API float vdot(const float *a, const float *b);
PXM_API void vcross(const float *a, const float *b, float *out);
PXM_API float vlength(const float *v);
PXM_API void vnormal(float *v);
PXM_API double *vdzero(double *v);
PXM_API double *vdset(double *v, double x, double y, double z);
PXM_API void vdcopy(const double *src, double *dst);
PXM_API void vdadd(const double *a, const double *b, double *out);
PXM_API void vdsub(const double *a, const double *b, double *out);
PXM_API double *vdscale(double *v, double s);
PXM_API double vddot(const double *a, const double *b);
PXM_API void vdcross(const double *a, const double *b, double *out);
PXM_API double vdlength(const double *v);
PXM_API void vdnormal(double *v);

/* Rotations as quaternions (four floats x, y, z, w), axis and angle (radians), and three angles
 * about x, y and z applied in that order. axis_to_quat normalises the caller's axis. */
PXM_API void axis_to_quat(float *axis, float angle, float *q);
PXM_API float *quat_to_axis(const float *q, float *axis, float *angle);
/* q1 followed by q2, divided by the sum of the squares of the product. */
PXM_API void add_quats(const float *q1, const float *q2, float *dest);
/* Sixteen floats column by column. */
PXM_API void build_rotmatrix(float *m, const float *q);
PXM_API void transform_point(const float *v, const float *m, float *out);
PXM_API void axis_to_xyz(const float *axis, float angle, float *angles);
PXM_API void xyz_to_axis(const float *angles, float *axis, float *angle);
/* The classic trackball on a sphere of radius 0.4. */
PXM_API void trackball(float *q, float p1x, float p1y, float p2x, float p2y);

PXM_END_DECLS

#endif
