// The slab's geometry: one quad, or a grid of quads with texture coordinates per input, kept in
// client arrays and drawn (or compiled into a display list) with one call.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "matrix/gl/slab/pxm_gl_slab.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Geometry beyond this many bytes (vertices and every texture-coordinate set) is refused: it
// could not be drawn with one call anyway long before memory runs out.
constexpr int64_t kMaxGeometryBytes = int64_t{1} << 30;

// The quads allocated for the shape: (across + 1) x (up + 1) for a grid, 4 for the others; -1 when
// that is too large.
int64_t quads_for(const t_pxm_gl_slab *x) {
    int64_t quads = 4;
    if (x->shape == gensym("grid"))
        quads = (static_cast<int64_t>(std::max(x->subdiv[0], 1)) + 1) * (static_cast<int64_t>(std::max(x->subdiv[1], 1)) + 1);
    const int64_t per_quad = 48 + 32 * static_cast<int64_t>(std::max(x->texcoordsets, 0));
    if (quads > kMaxGeometryBytes / per_quad) return -1;
    return quads;
}

void put_quad_vertices(float *v, float xa, float ya, float xb, float yb, float xc, float yc, float xd, float yd, float z) {
    const float corners[4][2] = {{xa, ya}, {xb, yb}, {xc, yc}, {xd, yd}};
    for (const auto &c : corners) {
        *v++ = c[0];
        *v++ = c[1];
        *v++ = z;
    }
}

void put_quad_texcoords(float *t, float sa, float ta, float sb, float tb, float sc, float tc, float sd, float td) {
    const float corners[8] = {sa, ta, sb, tb, sc, tc, sd, td};
    std::copy(corners, corners + 8, t);
}

void fill_quad(t_pxm_gl_slab *x) {
    const float *r = x->rect;
    put_quad_vertices(x->vertices, r[0], r[1], r[2], r[1], r[2], r[3], r[0], r[3], x->depth);
    for (int32_t i = 0; i < x->texcoordsets; ++i) {
        const float *g = x->texrect + 4 * (i % kPxmSlabInputs);
        put_quad_texcoords(x->texcoords[i], g[0], g[1], g[2], g[1], g[2], g[3], g[0], g[3]);
    }
    x->quadcount = 1;
}

// Cells are counted, not stepped through in floats: a float step that falls short of the edge
// would make one more row or column than there is room for.
void fill_grid(t_pxm_gl_slab *x, int64_t allocated) {
    const int32_t sx = std::max(x->subdiv[0], 1), sy = std::max(x->subdiv[1], 1);
    const float *r = x->rect;
    const float dx = (r[2] - r[0]) / static_cast<float>(sx), dy = (r[3] - r[1]) / static_cast<float>(sy);
    int64_t q = 0;
    for (int32_t row = 0; row < sy && q < allocated; ++row) {
        const float y = r[1] + dy * static_cast<float>(row);
        for (int32_t col = 0; col < sx && q < allocated; ++col, ++q) {
            const float xx = r[0] + dx * static_cast<float>(col);
            put_quad_vertices(x->vertices + 12 * q, xx, y, xx, y + dy, xx + dx, y + dy, xx + dx, y, x->depth);
            for (int32_t i = 0; i < x->texcoordsets; ++i) {
                const float *g = x->texrect + 4 * (i % kPxmSlabInputs);
                const float ds = (g[2] - g[0]) / static_cast<float>(sx), dt = (g[3] - g[1]) / static_cast<float>(sy);
                const float s = g[0] + ds * static_cast<float>(col), t = g[1] + dt * static_cast<float>(row);
                put_quad_texcoords(x->texcoords[i] + 8 * q, s, t, s, t + dt, s + ds, t + dt, s + ds, t);
            }
        }
    }
    x->quadcount = q;
}

t_pxm_glproctable *gl() { return _pxm_gl_get_proctable(); }

}  // namespace

void pxm_gl_slab_free_geometry(t_pxm_gl_slab *x) {
    delete[] x->vertices;
    x->vertices = nullptr;
    if (x->texcoords) {
        for (int32_t i = 0; i < kPxmSlabInputs; ++i) delete[] x->texcoords[i];
        delete[] x->texcoords;
    }
    x->texcoords = nullptr;
    x->vertexfloats = x->vertexbytes = x->texcoordfloats = x->texcoordbytes = 0;
    x->quadcount = 0;
}

long pxm_gl_slab_build_geometry(t_pxm_gl_slab *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_gl_slab_free_geometry(x);
    const int64_t quads = quads_for(x);
    if (quads < 0) {
        pxm_object_error(x, "pxm.gl.slab: geometry too large: subdiv %d %d", static_cast<int>(x->subdiv[0]),
                         static_cast<int>(x->subdiv[1]));
        return PXM_ERR_INVALID_PTR;
    }
    const int32_t sets = std::clamp(x->texcoordsets, 0, kPxmSlabInputs);
    x->vertices = new (std::nothrow) float[12 * quads]();
    x->texcoords = new (std::nothrow) float *[kPxmSlabInputs]();
    bool made = x->vertices && x->texcoords;
    for (int32_t i = 0; made && i < sets; ++i) made = (x->texcoords[i] = new (std::nothrow) float[8 * quads]()) != nullptr;
    if (!made) {
        pxm_gl_slab_free_geometry(x);
        return PXM_ERR_INVALID_PTR;
    }
    x->vertexfloats = 12 * quads;
    x->vertexbytes = 48 * quads;
    x->texcoordfloats = 8 * quads;
    x->texcoordbytes = 32 * quads;
    if (x->shape == gensym("quad")) fill_quad(x);
    else if (x->shape == gensym("grid")) fill_grid(x, quads);
    // "tri" and "edges" draw nothing: their arrays stay empty.
    else x->quadcount = 0;
    return PXM_ERR_NONE;
}

void pxm_gl_slab_draw_arrays(t_pxm_gl_slab *x) {
    if (!x->vertices || !x->texcoords || x->quadcount <= 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, x->vertices);
    for (int32_t i = 0; i < x->texcoordsets; ++i) {
        gl()->glClientActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, x->texcoords[i]);
    }
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(4 * x->quadcount));
    for (int32_t i = x->texcoordsets - 1; i >= 0; --i) {
        gl()->glClientActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void pxm_gl_slab_draw_geometry(t_pxm_gl_slab *x) {
    if (!pxm_gl_get_context()) return;
    const float *c = x->ob3d ? x->ob3d->color : nullptr;
    const float white[4] = {1, 1, 1, 1};
    glColor4fv(c ? c : white);
    glNormal3f((x->rect[0] + x->rect[2]) * 0.5f, (x->rect[1] + x->rect[3]) * 0.5f, 1);
    if (x->displaylist && x->listid > 0) glCallList(static_cast<GLuint>(x->listid));
    else pxm_gl_slab_draw_arrays(x);
}

}  // namespace pxm::gl
