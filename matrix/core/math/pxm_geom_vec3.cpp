// The operations of 3-vectors alone and the triangle measures.
#include <cmath>

#include "pxm_geometry.h"

extern "C" {

// Products, projections, cube-map directions and triangle measures are built here on the shared
// 3-vector operations. Cross, reflect and the circle centres are computed in a local before being
// stored, so the destination may be one of the inputs. The madd and orthogonalizing functions
// instead update their first argument in place.
t_pxm_vec3 *pxm_vec3_cross(t_pxm_vec3 *dst, const t_pxm_vec3 *a, const t_pxm_vec3 *b) {
    const t_pxm_vec3 r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *dst = r;
    return dst;
}

t_pxm_vec3 *pxm_vec3_madd(t_pxm_vec3 *v, const t_pxm_vec3 *w, float s) {
    v->x += w->x * s;
    v->y += w->y * s;
    v->z += w->z * s;
    return v;
}

// Gives 2(n.l)n - l, so l points away from the surface and n must have unit length: n = (0, 0, 1)
// and l = (1, 0, 1) give (-1, 0, 1).
t_pxm_vec3 *pxm_vec3_reflect(t_pxm_vec3 *dst, const t_pxm_vec3 *n, const t_pxm_vec3 *l) {
    const float k = 2.0f * pxm_vec3_dot(n, l);
    const t_pxm_vec3 r = {k * n->x - l->x, k * n->y - l->y, k * n->z - l->z};
    *dst = r;
    return dst;
}

t_pxm_vec3 *pxm_vec3_orthogonalize(t_pxm_vec3 *v, const t_pxm_vec3 *n) {
    // d measures v along n only if n has unit length; with n = (0, 0, 1), (1, 2, 3) becomes (1, 2,
    // 0).
    const float d = pxm_vec3_dot(v, n);
    return pxm_vec3_madd(v, n, -d);
}

t_pxm_vec3 *pxm_vec3_orthonormalize(t_pxm_vec3 *v, const t_pxm_vec3 *n) {
    pxm_vec3_orthogonalize(v, n);
    pxm_vec3_normalize(v);
    return v;
}

t_pxm_vec3 *pxm_vec3_cubemap_normal(t_pxm_vec3 *dst, int32_t face, int32_t x, int32_t y, int32_t size) {
    // The half aims at the cell's centre: for size 4, x = 0 gives -0.75 and x = 3 gives 0.75.
    const float s = ((static_cast<float>(x) + 0.5f) / static_cast<float>(size)) * 2.0f - 1.0f;
    const float t = ((static_cast<float>(y) + 0.5f) / static_cast<float>(size)) * 2.0f - 1.0f;
    switch (face) {
    case 0: *dst = {1.0f, -t, -s}; break;
    case 1: *dst = {-1.0f, -t, s}; break;
    case 2: *dst = {s, 1.0f, t}; break;
    case 3: *dst = {s, -1.0f, -t}; break;
    case 4: *dst = {s, -t, 1.0f}; break;
    case 5: *dst = {-s, -t, -1.0f}; break;
    // Another face number keeps the vector already in dst, which is still normalized below.
    default: break;
    }
    pxm_vec3_normalize(dst);
    return dst;
}

static float distance(const t_pxm_vec3 *a, const t_pxm_vec3 *b) {
    t_pxm_vec3 d;
    return pxm_vec3_mag(pxm_vec3_sub(&d, a, b));
}

float pxm_tri_perimeter(const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2) {
    return distance(p0, p1) + distance(p1, p2) + distance(p2, p0);
}

float pxm_tri_area(const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2) {
    t_pxm_vec3 sum, c;
    // The three products add up to (p1 - p0) x (p2 - p0), whose length is twice the area.
    pxm_vec3_cross(&sum, p0, p1);
    pxm_vec3_accum_add(&sum, pxm_vec3_cross(&c, p1, p2));
    pxm_vec3_accum_add(&sum, pxm_vec3_cross(&c, p2, p0));
    return pxm_vec3_mag(&sum) * 0.5f;
}

float pxm_tri_find_circ_circle(t_pxm_vec3 *centre, const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2) {
    t_pxm_vec3 a, b;
    const float d0 = pxm_vec3_dot(pxm_vec3_sub(&a, p1, p0), pxm_vec3_sub(&b, p2, p0));
    const float d1 = pxm_vec3_dot(pxm_vec3_sub(&a, p2, p1), pxm_vec3_sub(&b, p0, p1));
    const float d2 = pxm_vec3_dot(pxm_vec3_sub(&a, p0, p2), pxm_vec3_sub(&b, p1, p2));
    // Corners (0,0,0), (2,0,0), (0,2,0) give d = 0, 4, 4 and c0 = 16, c1 = c2 = 0, hence centre
    // (1,1,0) and radius 1.414. Corners on one line make c zero, so they must be excluded
    // beforehand.
    const float c0 = d1 * d2, c1 = d2 * d0, c2 = d0 * d1;
    const float c = c0 + c1 + c2;
    t_pxm_vec3 r;
    pxm_vec3_scale(&r, p0, c1 + c2);
    pxm_vec3_madd(&r, p1, c2 + c0);
    pxm_vec3_madd(&r, p2, c0 + c1);
    pxm_vec3_div(centre, &r, 2.0f * c);
    return std::sqrt((d0 + d1) * (d1 + d2) * (d2 + d0) / c) / 2.0f;
}

float pxm_tri_find_in_circle(t_pxm_vec3 *centre, const t_pxm_vec3 *p0, const t_pxm_vec3 *p1, const t_pxm_vec3 *p2) {
    const float area = pxm_tri_area(p0, p1, p2);
    // Here centre is left unwritten, so check for 0 before using it.
    if (area < 0.00001f) return 0.0f;
    const float perimeter = pxm_tri_perimeter(p0, p1, p2);
    t_pxm_vec3 r;
    // Each corner is weighted by the length of the opposite side; a 3-4-5 triangle gives radius 2
    // * 6 / 12 = 1.
    pxm_vec3_scale(&r, p0, distance(p1, p2));
    pxm_vec3_madd(&r, p1, distance(p2, p0));
    pxm_vec3_madd(&r, p2, distance(p0, p1));
    pxm_vec3_div(centre, &r, perimeter);
    return 2.0f * area / perimeter;
}

}  // extern "C"
