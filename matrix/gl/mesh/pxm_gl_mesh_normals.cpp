// Generated normals: per triangle of the vertices (larger triangles weigh more), or, for the grid
// draw modes, from the cells of the vertex matrix around each grid vertex, in strip order.
#include <GL/gl.h>

#include <algorithm>

#include "matrix/gl/mesh/pxm_gl_mesh_geometry.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_object.h"

namespace pxm::gl {

namespace {

template <typename T> void triangle_normals(t_pxm_gl_mesh *x, const t_pxm_gl_cache *v, t_pxm_gl_cache *n) {
    Vec3<T> *out = vec3s<T>(n);
    for_each_triangle(x, v->count, [&](int64_t a, int64_t b, int64_t c) {
        const Vec3<T> pa = vec_at<T>(v, a);
        const Vec3<T> f = cross(vec_at<T>(v, b) - pa, vec_at<T>(v, c) - pa);
        out[a] += f;
        out[b] += f;
        out[c] += f;
    });
    for (int64_t e = 0; e < v->count; ++e) out[e] = normalised(out[e]);
}

// The grid of the stored vertex matrix: dim0 columns by dim1 rows, planes 0 to 2 as x, y, z.
template <typename T> struct Grid {
    const char *data;
    int64_t dim0, dim1, step0, step1;
    int32_t planes;
    Vec3<T> at(int64_t i, int64_t j) const {
        const T *p = reinterpret_cast<const T *>(data + i * step1 + j * step0);
        return {p[0], planes > 1 ? p[1] : T(0), planes > 2 ? p[2] : T(0)};
    }
};

// Cell normals: F(i, j) from the four edges around the cell below and right of vertex (i, j).
template <typename T> void grid_facet_normals(const Grid<T> &g, Vec3<T> *facets) {
    for (int64_t i = 0; i + 1 < g.dim1; ++i) {
        for (int64_t j = 0; j + 1 < g.dim0; ++j) {
            const Vec3<T> p00 = g.at(i, j), p10 = g.at(i, j + 1), p01 = g.at(i + 1, j), p11 = g.at(i + 1, j + 1);
            const Vec3<T> a = p00 - p10, b = p01 - p00, c = p11 - p01, d = p10 - p11;
            facets[i * g.dim0 + j] = normalised(cross(a, b) + cross(b, c) + cross(c, d) + cross(d, a));
        }
    }
}

// Vertex normals: the cells around each vertex; the last column and row also take the first
// column's and row's finished normals, so that closed surfaces shade without a seam.
template <typename T> void grid_vertex_normals(const Grid<T> &g, const Vec3<T> *facets, Vec3<T> *normals) {
    const int64_t w = g.dim0, h = g.dim1;
    for (int64_t i = 0; i < h; ++i) {
        for (int64_t j = 0; j < w; ++j) {
            Vec3<T> sum{0, 0, 0};
            if (j == w - 1) sum += normals[i * w];
            if (i == h - 1) sum += normals[j];
            if (i > 0 && j > 0) sum += facets[(i - 1) * w + j - 1];
            if (i < h - 1 && j > 0) sum += facets[i * w + j - 1];
            if (i > 0 && j < w - 1) sum += facets[(i - 1) * w + j];
            if (i < h - 1 && j < w - 1) sum += facets[i * w + j];
            normals[i * w + j] = normalised(sum);
        }
    }
}

// The vertex normals in the order the grid fill walks its vertices.
template <typename T> void grid_normals_to_strips(const Grid<T> &g, const Vec3<T> *normals, t_pxm_gl_cache *n) {
    if (g.dim0 <= 1 && g.dim1 <= 1) return;
    Vec3<T> *out = vec3s<T>(n);
    n->count = 0;
    for (int64_t r = 0; r + 1 < g.dim1; ++r) {
        for (int64_t j = 0; j < g.dim0 && n->count + 1 < n->capacity; ++j) {
            out[n->count++] = normals[r * g.dim0 + j];
            out[n->count++] = normals[(r + 1) * g.dim0 + j];
        }
    }
}

// A working cache, or null after posting the refusal given.
t_pxm_gl_cache *working_cache(t_pxm_gl_mesh *x, int64_t elements, int32_t datatype, const char *refusal) {
    t_pxm_gl_cache *c = pxm_gl_cache_new(static_cast<long>(elements), 3, datatype);
    if (c && c->data) return c;
    if (c) pxm_freebytes(c, sizeof *c);
    pxm_object_error(x, "%s", refusal);
    return nullptr;
}

void release(t_pxm_gl_cache *c) {
    if (!c) return;
    pxm_gl_cache_free(c);
    pxm_freebytes(c, sizeof *c);
}

template <typename T>
t_pxm_result grid_normals(t_pxm_gl_mesh *x, const pxm_matrix_info &info, const char *data, t_pxm_gl_cache *n) {
    Grid<T> g{data,
              info.dimcount > 0 ? std::max(info.dim[0], 1) : 1,
              info.dimcount > 1 ? std::max(info.dim[1], 1) : 1,
              info.dimstride[0],
              info.dimcount > 1 ? info.dimstride[1] : 0,
              info.planecount};
    const int32_t datatype = n->datatype;
    t_pxm_gl_cache *facets = working_cache(x, g.dim0 * g.dim1, datatype,
                                           "pxm.gl.mesh: unable to generate grid facet normals: out of memory!");
    if (!facets) return PXM_ERR_GENERIC;
    t_pxm_gl_cache *normals = working_cache(x, g.dim0 * g.dim1, datatype,
                                            "pxm.gl.mesh: unable to generate grid vertex normals: out of memory!");
    if (!normals) {
        release(facets);
        return PXM_ERR_GENERIC;
    }
    grid_facet_normals(g, vec3s<T>(facets));
    grid_vertex_normals(g, vec3s<T>(facets), vec3s<T>(normals));
    grid_normals_to_strips(g, vec3s<T>(normals), n);
    release(facets);
    release(normals);
    return PXM_ERR_NONE;
}

t_pxm_result grid_normals(t_pxm_gl_mesh *x, t_pxm_gl_cache *n) {
    void *m = x->matrices[PXM_GL_MESH_VERTEX];
    if (!m) return PXM_ERR_GENERIC;
    const long was = static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(m, _pxm_sym_lock, 1L)));
    pxm_matrix_info info;
    char *data = nullptr;
    pxm_object_method(m, _pxm_sym_getinfo, &info);
    pxm_object_method(m, _pxm_sym_getdata, &data);
    t_pxm_result err = PXM_ERR_GENERIC;
    if (data && info.type == _pxm_sym_float32 && n->datatype == GL_FLOAT)
        err = grid_normals<float>(x, info, data, n);
    else if (data && info.type == _pxm_sym_float64 && n->datatype == GL_DOUBLE)
        err = grid_normals<double>(x, info, data, n);
    pxm_object_method(m, _pxm_sym_lock, was);
    return err;
}

}  // namespace

t_pxm_result pxm_gl_mesh_auto_normals(t_pxm_gl_mesh *x) {
    t_pxm_gl_cache *v = x->caches[PXM_GL_MESH_VERTEX], *n = x->caches[PXM_GL_MESH_NORMAL];
    if (!holds_data(v)) return PXM_ERR_GENERIC;
    if (const t_pxm_result err = pxm_gl_mesh_reset_cache(n)) return err;
    // Integer vertices get no normals.
    if (v->datatype != GL_FLOAT && v->datatype != GL_DOUBLE) return PXM_ERR_NONE;
    if (const t_pxm_result err = pxm_gl_cache_resize(n, v->count, 3, v->datatype, 0)) return err;
    n->count = v->count;
    if (x->grid) return grid_normals(x, n);
    if (v->datatype == GL_FLOAT) triangle_normals<float>(x, v, n);
    else triangle_normals<double>(x, v, n);
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
