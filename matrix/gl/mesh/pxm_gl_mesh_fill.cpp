// Rebuilding the mesh: each stored matrix is walked in drawing order (strips of grid draw modes,
// rows or a column otherwise) into its role cache, a combined matrix is split by planes into
// several caches, and the generators run over the result.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "matrix/gl/mesh/pxm_gl_geometry_alloc.h"
#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_object.h"

namespace pxm::gl {

namespace {

constexpr int64_t kMaxField = INT32_MAX;

int32_t role_of(const t_pxm_gl_mesh *x, const t_pxm_gl_cache *c) {
    for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r)
        if (x->caches[r] == c) return r;
    return -1;
}

int32_t dim_of(const pxm_matrix_info *info, int d) { return info->dimcount > d ? std::max(info->dim[d], 1) : 1; }

void release_block(t_pxm_gl_cache *c) {
    if (c->owns_data && c->data && c->size) pxm_freebytes(c->data, c->size);
    c->data = nullptr;
    c->size = 0;
}

// Sets the cache up for the matrix: type, primitive, and a block for every value the walk can
// write (a block of the same size is kept).
t_pxm_result prepare_cache(t_pxm_gl_mesh *x, const pxm_matrix_info *info, t_pxm_gl_cache *c, int32_t role) {
    if (c->components <= 0) c->components = info->planecount;
    c->count = c->valid = 0;
    c->buffer_target = role == PXM_GL_MESH_INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (c->datatype < 0) c->datatype = static_cast<int32_t>(pxm_gl_cache_datatype_from_symbol(info->type));
    c->datasize = c->datatype == kPxmGlMeshEdgeFlagType ? 4 : static_cast<int32_t>(pxm_gl_cache_datasize_from_datatype(c->datatype));
    c->primitive = x->primitive;
    c->prim_verts = pxm_gl_mesh_verts_per_primitive(x->primitive);
    c->last_capacity = c->capacity;
    c->stride = c->offset = 0;
    // The block is uploaded again before a vertex buffer draws it.
    c->buffer_bytes = 0;
    int64_t capacity = int64_t(dim_of(info, 0)) * dim_of(info, 1) * c->components * (x->grid ? 2 : 1);
    // Every array GL reads holds at least as many elements as the vertex array.
    const t_pxm_gl_cache *v = x->caches[PXM_GL_MESH_VERTEX];
    if (role != PXM_GL_MESH_VERTEX && v->components > 0)
        capacity = std::max(capacity, int64_t(v->capacity / v->components) * c->components);
    const int64_t bytes = capacity * c->datasize;
    if (bytes > kMaxField || bytes <= 0 || !(c->owns_data && c->data && c->size == bytes)) {
        release_block(c);
        c->data = geometry_getbytes(bytes);
    }
    if (!c->data) {
        c->size = c->capacity = 0;
        pxm_object_error(x, "pxm.gl.mesh: unable to initialize cache -- out of memory!");
        return PXM_ERR_INVALID_PTR;
    }
    c->size = static_cast<int32_t>(bytes);
    c->capacity = static_cast<int32_t>(capacity);
    return PXM_ERR_NONE;
}

// Calls `emit` with each cell in drawing order: the strips of a grid (cell (r, j), then
// (r + 1, j)), a column, or the rows. Answers false for a grid of one cell.
template <typename Emit> bool walk(const pxm_matrix_info *info, bool grid, const char *data, t_pxm_gl_cache *c, Emit emit) {
    const int64_t dim0 = dim_of(info, 0), dim1 = dim_of(info, 1);
    const int64_t step0 = info->dimstride[0], step1 = dim1 > 1 ? info->dimstride[1] : 0;
    if (grid) {
        if (dim0 <= 1 && dim1 <= 1) return false;
        c->strip_count = static_cast<int32_t>(dim1 - 1);
        c->strip_length = static_cast<int32_t>(2 * dim0);
        for (int64_t r = 0; r + 1 < dim1; ++r) {
            const char *row = data + r * step1;
            for (int64_t j = 0; j < dim0; ++j) {
                emit(row + j * step0);
                emit(row + step1 + j * step0);
            }
        }
    } else if (dim0 <= 1 && dim1 > dim0) {
        c->strip_count = 1;
        c->strip_length = static_cast<int32_t>(dim1);
        for (int64_t i = 0; i < dim1; ++i) emit(data + i * step1);
    } else {
        c->strip_count = static_cast<int32_t>(dim1);
        c->strip_length = static_cast<int32_t>(dim0);
        for (int64_t i = 0; i < dim1; ++i)
            for (int64_t j = 0; j < dim0; ++j) emit(data + i * step1 + j * step0);
    }
    return true;
}

// Whether the cells can be written in the cache's type: a same-sized copy, or edge flags.
bool pairs(t_symbol *cell, int32_t datatype) {
    if (datatype == kPxmGlMeshEdgeFlagType) return cell == _pxm_sym_long || cell == _pxm_sym_float32 || cell == _pxm_sym_float64;
    if (cell == _pxm_sym_char) return datatype == GL_UNSIGNED_BYTE;
    if (cell == _pxm_sym_long) return datatype == GL_INT || datatype == GL_UNSIGNED_INT;
    if (cell == _pxm_sym_float32) return datatype == GL_FLOAT;
    if (cell == _pxm_sym_float64) return datatype == GL_DOUBLE;
    return false;
}

template <typename T> uint8_t flag_of(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v > 0 ? 1 : 0;
}

// The largest index value of the index cache, -1 without one.
int64_t largest_index(const t_pxm_gl_cache *c) {
    if (!holds_data(c) || c->count <= 0) return -1;
    int64_t largest = 0;
    if (c->datatype == GL_UNSIGNED_BYTE) {
        const auto *p = static_cast<const uint8_t *>(c->data);
        largest = *std::max_element(p, p + c->count);
    } else {
        const auto *p = static_cast<const uint32_t *>(c->data);
        largest = *std::max_element(p, p + c->count);
    }
    return largest;
}

// A combined matrix: vertex, texture coordinate, normal, colour and edge-flag caches from plane
// ranges of the one matrix.
t_pxm_result split_matrix(t_pxm_gl_mesh *x, const pxm_matrix_info *info, const char *data) {
    if (info->type != _pxm_sym_float32) return PXM_ERR_MISMATCH_TYPE;
    struct Part {
        int32_t role, components, start;
    };
    static const Part kParts[] = {{PXM_GL_MESH_VERTEX, 3, 0},
                                  {PXM_GL_MESH_TEXCOORD, 2, 3},
                                  {PXM_GL_MESH_NORMAL, 3, 5},
                                  {PXM_GL_MESH_COLOR, 4, 8},
                                  {PXM_GL_MESH_EDGEFLAG, 1, 12}};
    const int32_t planes = info->planecount;
    if (planes < 3 || planes > 16) return pxm_gl_mesh_reset_cache(x->caches[PXM_GL_MESH_VERTEX]);
    for (const Part &p : kParts) {
        if (p.start + p.components > planes) break;
        t_pxm_gl_cache *c = x->caches[p.role];
        if (const t_pxm_result err = pxm_gl_mesh_reset_cache(c, true)) return err;
        c->components = p.components;
        if (p.role == PXM_GL_MESH_EDGEFLAG) c->datatype = kPxmGlMeshEdgeFlagType;
        if (const t_pxm_result err = pxm_gl_mesh_fill_cache(p.start + p.components, info, x, c, data, p.start))
            return err;
    }
    return PXM_ERR_NONE;
}

}  // namespace

t_pxm_result pxm_gl_mesh_fill_cache(long end, const pxm_matrix_info *info, t_pxm_gl_mesh *x, t_pxm_gl_cache *c,
                                    const char *data, long start) {
    if (!info || !x || !c || !data) return PXM_ERR_INVALID_PTR;
    const int32_t role = role_of(x, c);
    if (const t_pxm_result err = prepare_cache(x, info, c, role)) return err;
    c->owns_data = 1;
    c->count = c->valid = 0;
    if (!pairs(info->type, c->datatype)) {
        pxm_object_error(x, "pxm.gl.mesh: unable to fill cache -- cannot convert data!");
        return PXM_ERR_GENERIC;
    }
    const long planes = info->planecount;
    start = std::clamp(start, 0L, planes);
    end = std::clamp(end, start, planes);
    const int64_t typesize = pxm_matrix_info_typesize(const_cast<pxm_matrix_info *>(info));
    const int32_t components = c->components;
    const int64_t taken = std::min<int64_t>(end - start, components);
    const bool flags = c->datatype == kPxmGlMeshEdgeFlagType;
    // Edge flags take one byte a value; other values keep their size.
    const int64_t element = flags ? components : int64_t(components) * c->datasize;
    const int64_t room = c->size / std::max<int64_t>(element, 1);
    char *out = static_cast<char *>(c->data);
    const char *const first = out;
    const int64_t offset = start * typesize, copied = taken * typesize;
    int64_t written = 0;
    bool ok = false;
    if (flags) {
        uint8_t (*read)(const char *) = info->type == _pxm_sym_long      ? flag_of<int32_t>
                                        : info->type == _pxm_sym_float32 ? flag_of<float>
                                                                         : flag_of<double>;
        ok = walk(info, x->grid, data, c, [&](const char *cell) {
            if (written >= room) return;
            for (int64_t k = 0; k < components; ++k) out[k] = k < taken ? static_cast<char>(read(cell + offset + k * typesize)) : 0;
            out += element;
            ++written;
        });
    } else {
        // The common element sizes are copied with sizes the compiler knows (0: any other).
        auto copy = [&](auto known) {
            const size_t bytes = decltype(known)::value ? decltype(known)::value : size_t(copied);
            return walk(info, x->grid, data, c, [&](const char *cell) {
                if (written >= room) return;
                std::memcpy(out, cell + offset, bytes);
                if (copied < element) std::memset(out + copied, 0, size_t(element - copied));
                out += element;
                ++written;
            });
        };
        switch (copied) {
        case 4: ok = copy(std::integral_constant<size_t, 4>()); break;
        case 8: ok = copy(std::integral_constant<size_t, 8>()); break;
        case 12: ok = copy(std::integral_constant<size_t, 12>()); break;
        case 16: ok = copy(std::integral_constant<size_t, 16>()); break;
        default: ok = copy(std::integral_constant<size_t, 0>()); break;
        }
    }
    // What the walk left of the block reads as zeros, never as an earlier fill.
    std::memset(out, 0, size_t(c->size - (out - first)));
    if (!ok) return PXM_ERR_GENERIC;
    c->count = static_cast<int32_t>(written);
    c->valid = written > 0 ? 1 : 0;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_mesh_rebuild(t_pxm_gl_mesh *x) {
    if (!x || !x->caches || !x->matrices) return PXM_ERR_INVALID_PTR;
    // A role without a matrix of its own holds what an earlier split or generator made: made
    // again below, or not at all.
    for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) {
        t_pxm_gl_cache *c = x->caches[r];
        if (!x->matrices[r] && c && (c->valid || c->data))
            if (const t_pxm_result err = pxm_gl_mesh_reset_cache(c)) return err;
    }
    for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) {
        void *m = x->matrices[r];
        if (!m) continue;
        pxm_gl_mesh_recompute(x);
        const long was = static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(m, _pxm_sym_lock, 1L)));
        pxm_matrix_info info;
        char *data = nullptr;
        pxm_object_method(m, _pxm_sym_getinfo, &info);
        pxm_object_method(m, _pxm_sym_getdata, &data);
        t_pxm_result err = PXM_ERR_NONE;
        if (!data) err = PXM_ERR_INVALID_PTR;
        else if (r == PXM_GL_MESH_VERTEX && info.planecount >= 4) err = split_matrix(x, &info, data);
        else if (x->caches[r]->valid) err = pxm_gl_mesh_fill_cache(info.planecount, &info, x, x->caches[r], data, 0);
        pxm_object_method(m, _pxm_sym_lock, was);
        if (err) return err;
    }
    x->displaylist_stale = 1;
    const t_pxm_gl_cache *v = x->caches[PXM_GL_MESH_VERTEX];
    x->index_max = largest_index(x->caches[PXM_GL_MESH_INDEX]);
    if (x->index_max >= 0 && holds_data(v) && x->index_max >= v->count)
        pxm_object_error(x, "pxm.gl.mesh: index values reach past the vertices: nothing is drawn");
    if (v->valid && v->count) {
        if (x->auto_normals && pxm_gl_mesh_auto_normals(x))
            pxm_object_error(x, "pxm.gl.mesh: failed to auto generate normals!");
        if ((x->auto_tangents || x->auto_bitangents) && pxm_gl_mesh_auto_tangents(x, x->auto_tangents, x->auto_bitangents))
            pxm_object_error(x, "pxm.gl.mesh: failed to auto generate tangents!");
        if (x->auto_colors && pxm_gl_mesh_auto_colors(x))
            pxm_object_error(x, "pxm.gl.mesh: failed to auto generate colors!");
    }
    x->rebuild = 0;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_mesh_update(t_pxm_gl_mesh *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_gl_mesh_recompute(x);
    const t_pxm_result err = pxm_gl_mesh_rebuild(x);
    if (!err) x->rebuild = 0;
    return err;
}

}  // namespace pxm::gl
