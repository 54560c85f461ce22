// Geometry caches: the record's life (new, reset, clear, free), its block (grow, resize), writing
// elements (append, replace) and the GPU object kept for it.
#include "pxm_gl_cache.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "matrix/gl/mesh/pxm_gl_geometry_alloc.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_memory.h"

namespace {

// Keeps blocks of geometry values in memory, together with the display list or vertex buffer made
// for each. Blocks are allocated in pxm_gl_cache_grow; resize calls it and then records the
// element layout, while append and replace share write_elements, which calls it when room runs
// out. In the record, size is in bytes, capacity in elements and count in single values. Growing
// zeroes capacity, so its callers set it afterwards. GPU objects must be deleted before the fields
// are reset, because buffer_kind and gl_id say what to delete.
constexpr int64_t kMaxField = INT32_MAX;

// Overwrites the record without freeing anything, so the block and the GPU object must be gone by
// then. The -1 in primitive is needed because 0 is a real value there, GL_POINTS.
void reset_fields(t_pxm_gl_cache *x) {
    std::memset(x, 0, sizeof *x);
    x->buffer_kind = x->buffer_target = x->datatype = x->primitive = -1;
    x->usage = GL_STATIC_DRAW;
    x->grow_factor = 64;
    x->gl_id = -1;
}

// pxm_gl_cache_datasize_from_datatype answers 4 for types it does not know, so a size check alone
// would let them through; this list stops them.
bool copyable(long datatype) {
    switch (datatype) {
    case GL_UNSIGNED_BYTE:
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_DOUBLE: return true;
    default: return false;
    }
}

// Writes n elements from element `first` on, each taking the first values of the one source
// element, growing the block (keeping its contents and capacity) until they fit.
t_pxm_result write_elements(t_pxm_gl_cache *x, int64_t first, const void *source, long n, long components,
                            long datatype) {
    // A record that never got a layout has datasize 0, which no datatype yields, so writing to it
    // is refused here.
    if (pxm_gl_cache_datasize_from_datatype(datatype) != x->datasize) return PXM_ERR_GENERIC;
    if (!source || n < 0 || first < 0 || components < 0) return PXM_ERR_INVALID_PTR;
    const int64_t element = int64_t(x->components) * x->datasize;
    if (n == 0 || element <= 0) return PXM_ERR_NONE;
    const int64_t need = (first + n) * element;
    if (need > kMaxField) return PXM_ERR_INVALID_PTR;
    if (need > x->size) {
        // Growth goes in whole steps of grow_factor times the elements written. With 12-byte
        // elements, a size of 120, n = 1 and a factor of 64, writing element 10 needs 132 bytes; a
        // step is 768 bytes, one step is enough and the block becomes 888 bytes.
        const int64_t step = int64_t(std::max(x->grow_factor, 1)) * n * element;
        const int64_t steps = (need - x->size + step - 1) / step;
        if (steps * step + x->size > kMaxField) return PXM_ERR_INVALID_PTR;
        const int32_t capacity = x->capacity;
        if (const t_pxm_result err = pxm_gl_cache_grow(x, static_cast<long>(steps * step), 1)) return err;
        x->capacity = capacity;
    }
    if (!copyable(datatype)) return PXM_ERR_MISMATCH_TYPE;
    // Extra source components are ignored and missing ones leave the element's old values: 3
    // floats written into a 4-component cache touch 12 of its 16 bytes.
    const size_t bytes = size_t(std::min<long>(components, x->components)) * size_t(x->datasize);
    char *at = static_cast<char *>(x->data) + first * element;
    for (long i = 0; i < n; ++i, at += element) std::memcpy(at, source, bytes);
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

t_pxm_gl_cache *pxm_gl_cache_new(long count, long components, long datatype) {
    auto *x = static_cast<t_pxm_gl_cache *>(pxm::gl::geometry_getbytes(sizeof(t_pxm_gl_cache)));
    if (!x) return nullptr;
    // The reset on the next line reads buffer_kind, data and size from the record, so they must
    // hold proper values before it runs.
    reset_fields(x);
    pxm_gl_cache_reset(x);
    pxm_gl_cache_resize(x, count, components, datatype, 0);
    return x;
}

t_pxm_result pxm_gl_cache_reset(t_pxm_gl_cache *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // The result is ignored because a cache without a GPU object answers with an error, which is
    // the ordinary case here.
    pxm_gl_cache_buffer_destroy(x);
    pxm_gl_cache_clear(x);
    reset_fields(x);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_cache_clear(t_pxm_gl_cache *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    // Only an owned block is freed; a borrowed one is just forgotten.
    if (x->owns_data && x->data && x->size) pxm_freebytes(x->data, x->size);
    x->data = nullptr;
    x->size = x->filled = x->capacity = x->owns_data = 0;
    return PXM_ERR_NONE;
}

// The byte count is added to the present size and may be negative. A result of 0 or above
// INT32_MAX is refused.
t_pxm_result pxm_gl_cache_grow(t_pxm_gl_cache *x, long bytes, long keep) {
    if (!x) return PXM_ERR_NONE;
    int64_t size = 0;
    if (__builtin_add_overflow(int64_t(x->size), int64_t(bytes), &size) || size < 0 || size > kMaxField)
        return PXM_ERR_INVALID_PTR;
    if (size == 0) return PXM_ERR_INVALID_PTR;
    // The new block is obtained before the old one is touched, so a failed allocation leaves the
    // record as it was.
    auto *block = static_cast<char *>(pxm::gl::geometry_getbytes(size));
    if (!block) return PXM_ERR_GENERIC;
    const int64_t kept = keep && x->data ? std::min<int64_t>(x->size, size) : 0;
    if (kept) std::memcpy(block, x->data, size_t(kept));
    std::memset(block + kept, 0, size_t(size - kept));
    // Freed while x->size still holds the old block's size, which pxm_freebytes is given.
    if (x->owns_data && x->data && x->size) pxm_freebytes(x->data, x->size);
    x->filled = x->capacity = 0;
    x->size = static_cast<int32_t>(size);
    x->data = block;
    x->owns_data = x->valid = x->dirty = 1;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_cache_resize(t_pxm_gl_cache *x, long count, long components, long datatype, long keep) {
    if (!x) return PXM_ERR_NONE;
    const long datasize = pxm_gl_cache_datasize_from_datatype(datatype);
    if (count < 0 || components < 0 || count > kMaxField || components > kMaxField) return PXM_ERR_INVALID_PTR;
    // Both factors are at most INT32_MAX, so the 64-bit product cannot overflow. The byte size is
    // only formed once the product is known to fit too.
    const int64_t values = int64_t(count) * components;
    if (values > kMaxField || values * datasize > kMaxField) return PXM_ERR_INVALID_PTR;
    if (const t_pxm_result err = pxm_gl_cache_grow(x, static_cast<long>(values * datasize), keep)) return err;
    x->capacity = static_cast<int32_t>(count);
    x->datatype = static_cast<int32_t>(datatype);
    x->components = static_cast<int32_t>(components);
    // 100 elements of 3 components give a count of 300 and a capacity of 100.
    x->count = static_cast<int32_t>(values);
    x->datasize = static_cast<int32_t>(datasize);
    x->owns_data = x->valid = x->dirty = 1;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_cache_append(t_pxm_gl_cache *x, const void *source, long n, long components, long datatype) {
    if (!x) return PXM_ERR_NONE;
    // Writing starts at capacity, not at the end of the block, which may be larger after growing
    // in steps.
    return write_elements(x, x->capacity, source, n, components, datatype);
}

t_pxm_result pxm_gl_cache_replace(t_pxm_gl_cache *x, long index, const void *source, long n, long components,
                                  long datatype) {
    if (!x) return PXM_ERR_NONE;
    return write_elements(x, index, source, n, components, datatype);
}

// Makes GL calls, so the context that owns the object must be current. Setting gl_id to -1 keeps a
// second call from deleting the same name again.
t_pxm_result pxm_gl_cache_buffer_destroy(t_pxm_gl_cache *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    switch (x->buffer_kind) {
    case PXM_GL_CACHE_DISPLAYLIST:
        if (x->gl_id > 0) glDeleteLists(static_cast<GLuint>(x->gl_id), 1);
        x->gl_id = -1;
        return PXM_ERR_NONE;
    case PXM_GL_CACHE_VERTEXBUFFER:
        if (x->gl_id > 0) {
            const GLuint id = static_cast<GLuint>(x->gl_id);
            _pxm_gl_get_proctable()->glDeleteBuffersARB(1, &id);
            x->gl_id = -1;
            x->buffer_bytes = 0;
        } else {
            pxm_gl_report_error("pxm.gl.mesh: deleting vertex buffer cache");
        }
        return PXM_ERR_NONE;
    default: return PXM_ERR_GENERIC;
    }
}

// Releases what the record holds but not the record itself, which its owner frees, as mesh_free
// does.
t_pxm_result pxm_gl_cache_destroy(t_pxm_gl_cache *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_gl_cache_buffer_destroy(x);
    return pxm_gl_cache_clear(x);
}

t_pxm_result pxm_gl_cache_free(t_pxm_gl_cache *x) { return x ? pxm_gl_cache_destroy(x) : PXM_ERR_NONE; }

long pxm_gl_cache_datasize_from_datatype(long datatype) {
    if (datatype == GL_UNSIGNED_BYTE) return 1;
    if (datatype == GL_DOUBLE) return 8;
    return 4;
}

long pxm_gl_cache_datatype_from_symbol(t_symbol *type) {
    if (type == _pxm_sym_char) return GL_UNSIGNED_BYTE;
    if (type == _pxm_sym_long) return GL_UNSIGNED_INT;
    if (type == _pxm_sym_float64) return GL_DOUBLE;
    return GL_FLOAT;
}

}  // extern "C"
