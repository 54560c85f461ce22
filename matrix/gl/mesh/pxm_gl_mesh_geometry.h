// What the mesh's geometry builders share: reading cache elements as numbers, the triangles of
// the caches, and normalising vectors.
#ifndef PXM_GL_MESH_GEOMETRY_H
#define PXM_GL_MESH_GEOMETRY_H

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "matrix/gl/mesh/pxm_gl_mesh.h"

namespace pxm::gl {

// Below this squared length a vector has no direction: each component becomes the constant.
constexpr double kMeshEpsilon = 2.220446e-16;

template <typename T> struct Vec3 {
    T x, y, z;
    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(T s) const { return {x * s, y * s, z * s}; }
    Vec3 &operator+=(const Vec3 &o) { return *this = *this + o; }
};

template <typename T> Vec3<T> cross(const Vec3<T> &a, const Vec3<T> &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <typename T> Vec3<T> normalised(const Vec3<T> &v) {
    const T length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (length2 > T(kMeshEpsilon)) {
        const T length = std::sqrt(length2);
        return {v.x / length, v.y / length, v.z / length};
    }
    const T e = T(kMeshEpsilon);
    return {e, e, e};
}

// Whether a cache holds float or double elements.
inline bool holds_reals(const t_pxm_gl_cache *c) {
    return holds_data(c) && (c->datatype == GL_FLOAT || c->datatype == GL_DOUBLE);
}

// Component k of element e of a float or double cache; components it lacks read 0.
inline double real_at(const t_pxm_gl_cache *c, int64_t e, int32_t k) {
    if (k >= c->components) return 0;
    const char *p = static_cast<const char *>(c->data) + (e * c->components + k) * c->datasize;
    if (c->datatype == GL_DOUBLE) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> Vec3<T> vec_at(const t_pxm_gl_cache *c, int64_t e) {
    return {T(real_at(c, e, 0)), T(real_at(c, e, 1)), T(real_at(c, e, 2))};
}

// The vec3 element e of a cache of 3 components of type T.
template <typename T> Vec3<T> *vec3s(t_pxm_gl_cache *c) { return static_cast<Vec3<T> *>(c->data); }

// Calls f(a, b, c) for each triangle of the mesh's vertices: three consecutive entries of the
// index list when there is one, else a window sliding one vertex a step. A triangle naming an
// element at or past `limit` is skipped.
template <typename F> void for_each_triangle(const t_pxm_gl_mesh *x, int64_t limit, F f) {
    const t_pxm_gl_cache *ix = x->caches[PXM_GL_MESH_INDEX];
    if (holds_data(ix) && ix->count > 0) {
        const bool bytes = ix->datatype == GL_UNSIGNED_BYTE;
        auto index = [&](int64_t i) -> int64_t {
            return bytes ? static_cast<const uint8_t *>(ix->data)[i] : static_cast<const uint32_t *>(ix->data)[i];
        };
        for (int64_t t = 0; 3 * t + 2 < ix->count; ++t) {
            const int64_t a = index(3 * t), b = index(3 * t + 1), c = index(3 * t + 2);
            if (a < limit && b < limit && c < limit) f(a, b, c);
        }
        return;
    }
    for (int64_t t = 0; t + 2 < limit; ++t) f(t, t + 1, t + 2);
}

}  // namespace pxm::gl

#endif
