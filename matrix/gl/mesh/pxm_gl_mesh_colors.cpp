// Generated colours: each element of the cache "color_mode" names becomes a colour, its first
// three components mapped from -1 .. 1 to the colour range (0 .. 1 for floats, around 128 for
// integers), the missing ones the middle of the range.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace pxm::gl {

namespace {

// The cache of a colour mode, or null for a mode that names none ("none" is handled apart).
t_pxm_gl_cache *source_of(t_pxm_gl_mesh *x, t_symbol *mode) {
    const MeshSyms &y = mesh_syms();
    int32_t role = -1;
    if (mode == y.vertex || mode == y.position) role = PXM_GL_MESH_VERTEX;
    else if (mode == y.texcoord) role = PXM_GL_MESH_TEXCOORD;
    else if (mode == y.normal) role = PXM_GL_MESH_NORMAL;
    else if (mode == y.tangent) role = PXM_GL_MESH_TANGENT;
    else if (mode == y.bitangent) role = PXM_GL_MESH_BITANGENT;
    t_pxm_gl_cache *c = role < 0 ? nullptr : x->caches[role];
    return holds_data(c) && c->count > 0 ? c : nullptr;
}

template <typename T, typename Map>
void map_elements(const t_pxm_gl_cache *src, t_pxm_gl_cache *out, T neutral, Map map) {
    const int32_t taken = std::min(src->components, 3);
    const char *in = static_cast<const char *>(src->data);
    T *to = static_cast<T *>(out->data);
    for (int32_t e = 0; e < src->count; ++e, ++out->count) {
        for (int32_t k = 0; k < 3; ++k) {
            if (k < taken) {
                T v;
                std::memcpy(&v, in + (int64_t(e) * src->components + k) * sizeof(T), sizeof v);
                to[3 * e + k] = map(v);
            } else {
                to[3 * e + k] = neutral;
            }
        }
    }
}

}  // namespace

t_pxm_result pxm_gl_mesh_auto_colors(t_pxm_gl_mesh *x) {
    t_pxm_gl_cache *out = x->caches[PXM_GL_MESH_COLOR];
    t_symbol *mode = x->color_mode;
    if (mode == mesh_syms().none) return pxm_gl_mesh_reset_cache(out);
    const t_pxm_gl_cache *src = source_of(x, mode);
    if (!src) {
        pxm_object_error(x, "pxm.gl.mesh: source data does not exist: %s", mode && mode->name[0] ? mode->name : "<null>");
        return PXM_ERR_GENERIC;
    }
    const int32_t type = src->datatype;
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_INT && type != GL_FLOAT && type != GL_DOUBLE) {
        pxm_object_error(x, "pxm.gl.mesh: invalid datatype for color data!");
        return PXM_ERR_MISMATCH_TYPE;
    }
    if (const t_pxm_result err = pxm_gl_mesh_reset_cache(out)) return err;
    // Room for a colour per vertex even when the source has fewer elements: the rest are 0.
    const int32_t elements = std::max(src->count, x->caches[PXM_GL_MESH_VERTEX]->count);
    if (const t_pxm_result err = pxm_gl_cache_resize(out, elements, 3, type, 0)) return err;
    out->count = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        map_elements<uint8_t>(src, out, 128, [](uint8_t v) {
            return static_cast<uint8_t>(std::min(std::lround(v * 0.5 + 128), 255L));
        });
        break;
    case GL_UNSIGNED_INT:
        map_elements<uint32_t>(src, out, 128, [](uint32_t v) { return static_cast<uint32_t>(std::llround(v * 0.5 + 128)); });
        break;
    case GL_FLOAT: map_elements<float>(src, out, 0.5f, [](float v) { return v * 0.5f + 0.5f; }); break;
    default: map_elements<double>(src, out, 0.5, [](double v) { return v * 0.5 + 0.5; }); break;
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm::gl
