// Generated tangents and bitangents: per triangle from the positions and the texture
// coordinates (s, t) of its vertices, summed at each vertex and normalised.
#include <GL/gl.h>

#include <algorithm>

#include "matrix/gl/mesh/pxm_gl_mesh_geometry.h"
#include "pxm_object.h"

namespace pxm::gl {

namespace {

// Adds onto whatever the output arrays already hold, so their elements must start at zero. T must
// be the element type of those arrays; a null array skips that output.
template <typename T>
void accumulate(t_pxm_gl_mesh *x, const t_pxm_gl_cache *v, const t_pxm_gl_cache *uv, Vec3<T> *tangents,
                Vec3<T> *bitangents) {
    // Texture coordinates are read only where the texture coordinate cache has elements.
    const int64_t limit = std::min<int64_t>(v->count, uv->count);
    for_each_triangle(x, limit, [&](int64_t i0, int64_t i1, int64_t i2) {
        const Vec3<T> p0 = vec_at<T>(v, i0);
        const Vec3<T> e1 = vec_at<T>(v, i1) - p0, e2 = vec_at<T>(v, i2) - p0;
        const T s0 = T(real_at(uv, i0, 0)), t0 = T(real_at(uv, i0, 1));
        const T s1 = T(real_at(uv, i1, 0)) - s0, t1 = T(real_at(uv, i1, 1)) - t0;
        const T s2 = T(real_at(uv, i2, 0)) - s0, t2 = T(real_at(uv, i2, 1)) - t0;
        // With edges (2,0,0) and (0,2,0) and coordinates (0,0), (1,0), (0,1), det is 1, the
        // tangent (1,0,0) and the bitangent (0,1,0).
        const T det = s1 * t2 - s2 * t1;
        // Coordinates that coincide or lie on one line give det 0. A zero r then avoids the
        // division, and normalised() turns the zero vector into its tiny constant.
        const T r = det == 0 ? T(0) : T(1) / det;
        if (tangents) {
            // Normalising before the sum gives triangles equal weight whatever their size; of r,
            // the sign still matters, as mirrored coordinates flip the vector.
            const Vec3<T> t = normalised((e1 * t2 - e2 * t1) * r);
            tangents[i0] += t;
            tangents[i1] += t;
            tangents[i2] += t;
        }
        if (bitangents) {
            const Vec3<T> b = normalised((e2 * s1 - e1 * s2) * r);
            bitangents[i0] += b;
            bitangents[i1] += b;
            bitangents[i2] += b;
        }
    });
    // Runs to v->count, not limit, so vertices that no triangle reached are normalised too.
    for (int64_t e = 0; e < v->count; ++e) {
        if (tangents) tangents[e] = normalised(tangents[e]);
        if (bitangents) bitangents[e] = normalised(bitangents[e]);
    }
}

}  // namespace

t_pxm_result pxm_gl_mesh_auto_tangents(t_pxm_gl_mesh *x, long tangents, long bitangents) {
    const t_pxm_gl_cache *v = x->caches[PXM_GL_MESH_VERTEX], *uv = x->caches[PXM_GL_MESH_TEXCOORD];
    if (!holds_data(v) || !holds_data(uv)) return PXM_ERR_GENERIC;
    t_pxm_gl_cache *out[2] = {tangents ? x->caches[PXM_GL_MESH_TANGENT] : nullptr,
                              bitangents ? x->caches[PXM_GL_MESH_BITANGENT] : nullptr};
    const bool reals = holds_reals(v) && holds_reals(uv);
    for (t_pxm_gl_cache *c : out) {
        if (!c) continue;
        // Comes before the reals test, so a requested cache is reset even when nothing is
        // generated for it.
        if (const t_pxm_result err = pxm_gl_mesh_reset_cache(c)) return err;
        // Integer positions or coordinates give none.
        if (!reals) continue;
        // Three components of the positions' type, because accumulate() writes the cache as packed
        // Vec3<T> with T chosen from v->datatype.
        if (const t_pxm_result err = pxm_gl_cache_resize(c, v->count, 3, v->datatype, 0)) return err;
        c->count = v->count;
    }
    if (!reals) return PXM_ERR_NONE;
    if (v->datatype == GL_FLOAT)
        accumulate<float>(x, v, uv, out[0] ? vec3s<float>(out[0]) : nullptr, out[1] ? vec3s<float>(out[1]) : nullptr);
    else
        accumulate<double>(x, v, uv, out[0] ? vec3s<double>(out[0]) : nullptr, out[1] ? vec3s<double>(out[1]) : nullptr);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
