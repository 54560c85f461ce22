// The matrix's storage: the description checked and completed (strides, size), the data
// allocated zero-filled in a plain block, in a runtime handle, or not at all for reference
// data; the constructor and destructor, the handle lock, and the raw block taken from outside.
#include <climits>
#include <cstring>

#include "pxm_memory.h"
#include "pxm_matrix_internal.h"
#include "rux_notify.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Matrices larger than this are refused (sizes travel as 32-bit counts).
constexpr uint64_t kMaxBytes = uint64_t{1} << 30;

t_class *g_class = nullptr;

void notify(pxm_matrix *x, t_symbol *s) { object_notify(x, s, nullptr); }

bool owns_pointer_data(const pxm_matrix *x) {
    return !(x->info.flags & (PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_HANDLE));
}

void release_raw(pxm_matrix *x) {
    if (x->rawdata && x->rawsize && !(x->info.flags & PXM_MATRIX_DATA_REFERENCE))
        pxm_freebytes(x->rawdata, x->rawsize);
    x->data = x->rawdata = nullptr;
    x->rawsize = 0;
    x->info.size = 0;
}

char *align16(char *p) { return reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t{15}); }

// The running products of the strides; false when the data would reach the size limit.
bool layout(pxm_matrix_info &in, int32_t elemsize, uint64_t &bytes) {
    uint64_t r = static_cast<uint64_t>(in.planecount) * static_cast<uint64_t>(elemsize);
    for (int32_t k = 0; k < in.dimcount; ++k) {
        in.dimstride[k] = static_cast<int32_t>(r);
        r *= static_cast<uint64_t>(in.dim[k]);
        if (k == 0 && !(in.flags & PXM_MATRIX_DATA_PACK_TIGHT)) r = (r + 15) & ~uint64_t{15};
        if (r >= kMaxBytes) return false;
    }
    for (int32_t k = in.dimcount; k < PXM_MATRIX_MAX_DIMCOUNT; ++k) {
        in.dim[k] = 1;
        in.dimstride[k] = 0;
    }
    bytes = r;
    return true;
}

t_pxm_result fail_size(pxm_matrix *x) {
    pxm_object_error(x, "could not allocate matrix");
    if (x->info.flags & PXM_MATRIX_DATA_HANDLE) {
        sysmem_freehandle(x->handle);
        x->handle = nullptr;
        x->data = nullptr;
        x->info.size = 0;
    } else {
        release_raw(x);
    }
    notify(x, matrix_syms().modified);
    return PXM_ERR_OUT_OF_MEM;
}

// A new shape the matrix cannot take leaves it as it was: the description it had and the cells
// it holds, so that what it reports is what it holds.
t_pxm_result keep(pxm_matrix *x, const pxm_matrix_info &was, char *held, bool tell) {
    if (tell) pxm_object_error(x, "could not allocate matrix");
    x->info = was;
    x->data = held;
    notify(x, matrix_syms().modified);
    return PXM_ERR_OUT_OF_MEM;
}

t_pxm_result rebuild_handle(pxm_matrix *x, uint64_t bytes, const pxm_matrix_info *was, char *held) {
    bool ok;
    if (x->handle) {
        // A resize that fails leaves the handle's memory as it was.
        ok = sysmem_resizehandle(x->handle, static_cast<t_ptr_size>(bytes)) == RUX_ERR_NONE;
        if (!ok && was) return keep(x, *was, held, false);
    } else {
        x->handle = sysmem_newhandle(static_cast<t_ptr_size>(bytes));
        ok = x->handle != nullptr;
    }
    if (!ok) {
        x->info.size = 0;
        notify(x, matrix_syms().modified);
        return PXM_ERR_OUT_OF_MEM;
    }
    // The resize may have moved the memory: the data pointer follows the handle's lock state as
    // it is now, never the address from before.
    const long state = sysmem_lockhandle(x->handle, 1);
    sysmem_lockhandle(x->handle, state);
    x->data = state ? *x->handle : nullptr;
    x->info.size = static_cast<int32_t>(bytes);
    notify(x, matrix_syms().modified);
    matrix_clear(x);
    return PXM_ERR_NONE;
}

t_pxm_result rebuild_pointer(pxm_matrix *x, uint64_t bytes, const pxm_matrix_info *was, char *held) {
    // The new block first: the old one is released only once the matrix can take its new shape.
    const long rawsize = static_cast<long>(bytes) + 16;
    auto *block = static_cast<char *>(pxm_getbytes(rawsize));
    if (!block && was) return keep(x, *was, held, true);
    release_raw(x);
    if (!block) {
        pxm_object_error(x, "could not allocate matrix");
        notify(x, matrix_syms().modified);
        return PXM_ERR_OUT_OF_MEM;
    }
    x->rawdata = block;
    x->rawsize = static_cast<int32_t>(rawsize);
    x->data = align16(block);
    x->info.size = static_cast<int32_t>(bytes);
    notify(x, matrix_syms().modified);
    matrix_clear(x);
    return PXM_ERR_NONE;
}

}  // namespace

const MatrixSyms &matrix_syms() {
    static const MatrixSyms s = {
        gensym("char"),       gensym("long"),     gensym("float32"),    gensym("float64"),
        gensym("symbol"),     gensym("object"),   gensym("pointer"),    gensym(""),
        gensym("type"),       gensym("dim"),      gensym("planecount"), gensym("dimstride"),
        gensym("size"),       gensym("flags"),    gensym("rebuilding"), gensym("modified"),
        gensym("setinfo"),    gensym("lock"),     gensym("getinfo"),    gensym("getdata"),
        gensym("clear"),      gensym("class_pxm_matrix"), gensym("frommatrix"), gensym("pxm_matrix"),
    };
    return s;
}

CellType cell_type(t_symbol *type) {
    const MatrixSyms &s = matrix_syms();
    if (type == s.chr) return CellType::Char;
    if (type == s.lng) return CellType::Long;
    if (type == s.float32) return CellType::Float32;
    if (type == s.float64) return CellType::Float64;
    if (type == s.symbol) return CellType::Symbol;
    if (type == s.object) return CellType::Object;
    if (type == s.pointer) return CellType::Pointer;
    return CellType::Unknown;
}

int32_t cell_size(CellType t) {
    switch (t) {
    case CellType::Char: return 1;
    case CellType::Long:
    case CellType::Float32: return 4;
    case CellType::Float64: return 8;
    case CellType::Symbol:
    case CellType::Object:
    case CellType::Pointer: return static_cast<int32_t>(sizeof(void *));
    default: return 0;
    }
}

t_class *matrix_class() { return g_class; }

void matrix_setclass(t_class *c) { g_class = c; }

bool is_matrix(void *x) { return x && pxm_object_method(x, matrix_syms().class_pxm_matrix) != nullptr; }

bool matrix_fits(const pxm_matrix_info &info) {
    if (info.dimcount < 0 || info.dimcount > PXM_MATRIX_MAX_DIMCOUNT || info.planecount < 1 ||
        info.planecount > PXM_MATRIX_MAX_PLANECOUNT)
        return false;
    for (int32_t k = 0; k < info.dimcount; ++k)
        if (info.dim[k] < 1) return false;
    const CellType type = cell_type(info.type);
    pxm_matrix_info in = info;
    uint64_t bytes = 0;
    return layout(in, cell_size(type == CellType::Unknown ? CellType::Char : type), bytes);
}

bool matrix_layout(pxm_matrix_info &info) {
    if (info.dimcount < 0 || info.dimcount > PXM_MATRIX_MAX_DIMCOUNT || info.planecount < 1 ||
        info.planecount > PXM_MATRIX_MAX_PLANECOUNT || cell_type(info.type) == CellType::Unknown)
        return false;
    for (int32_t &d : info.dim)
        if (d < 1) d = 1;
    uint64_t bytes = 0;
    if (!layout(info, cell_size(cell_type(info.type)), bytes)) return false;
    info.size = static_cast<int32_t>(bytes);
    return true;
}

t_pxm_result matrix_adopt(pxm_matrix *x, const pxm_matrix_info &info, void *raw, long rawsize) {
    if (!x || !raw || !owns_pointer_data(x) || (info.flags & (PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_HANDLE)))
        return PXM_ERR_INVALID_PTR;
    char *block = static_cast<char *>(raw);
    if (rawsize > INT32_MAX || info.size < 0 || align16(block) - block + static_cast<long>(info.size) > rawsize)
        return PXM_ERR_INVALID_PTR;
    notify(x, matrix_syms().rebuilding);
    release_raw(x);
    x->info = info;
    x->rawdata = block;
    x->rawsize = static_cast<int32_t>(rawsize);
    x->data = align16(block);
    notify(x, matrix_syms().modified);
    notify(x, matrix_syms().setinfo);
    return PXM_ERR_NONE;
}

t_pxm_result matrix_rebuild(pxm_matrix *x, const pxm_matrix_info *was) {
    if (!x) return PXM_ERR_INVALID_PTR;
    pxm_matrix_info &in = x->info;
    // The record holds 32 dimensions; a description claiming more is refused untouched.
    if (in.dimcount < 0 || in.dimcount > PXM_MATRIX_MAX_DIMCOUNT) return PXM_ERR_INVALID_PTR;
    notify(x, matrix_syms().rebuilding);
    char *const held = x->data;
    x->data = nullptr;

    CellType type = cell_type(in.type);
    if (type == CellType::Unknown) {
        pxm_object_post(x, "warning: attempting to allocate matrix with unknown type");
        in.type = matrix_syms().chr;
        type = CellType::Char;
    }
    if (in.flags & PXM_MATRIX_DATA_REFERENCE) {
        notify(x, matrix_syms().modified);
        return PXM_ERR_NONE;
    }
    if (in.planecount > PXM_MATRIX_MAX_PLANECOUNT) {
        pxm_object_post(x, "warning: attempting to allocate matrix with more than 32 planes");
        in.planecount = PXM_MATRIX_MAX_PLANECOUNT;
    } else if (in.planecount < 1) {
        pxm_object_post(x, "warning: attempting to allocate matrix with less than 1 plane");
        in.planecount = 1;
    }
    for (int32_t &d : in.dim)
        if (d < 1) d = 1;

    uint64_t bytes = 0;
    if (!layout(in, cell_size(type), bytes)) return was ? keep(x, *was, held, true) : fail_size(x);
    if (in.flags & PXM_MATRIX_DATA_HANDLE) return rebuild_handle(x, bytes, was, held);
    return rebuild_pointer(x, bytes, was, held);
}

// The previous state as callers give it, 1 or 0: the handle's own lock word (128) is never handed
// out, so a caller that gives back what it was answered restores the state its holder gave.
long matrix_lock(pxm_matrix *x, long state) {
    if (!x || !(x->info.flags & PXM_MATRIX_DATA_HANDLE)) return 0;
    const long previous = sysmem_lockhandle(x->handle, state);
    x->data = (state && x->handle) ? *x->handle : nullptr;
    return previous ? 1 : 0;
}

t_pxm_result matrix_clear(pxm_matrix *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const long was = matrix_lock(x, 1);
    t_pxm_result r = PXM_ERR_GENERIC;
    if (x->data) {
        if (x->info.size > 0) std::memset(x->data, 0, static_cast<size_t>(x->info.size));
        r = PXM_ERR_NONE;
    }
    matrix_lock(x, was);
    return r;
}

t_pxm_result matrix_freedata(pxm_matrix *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    release_raw(x);
    return PXM_ERR_NONE;
}

// "data": the pointer of a reference-data matrix. A matrix that owns its data keeps it: taking a
// foreign pointer would lose the owned block and later free memory that is not the matrix's.
t_pxm_result matrix_data(pxm_matrix *x, void *data) {
    if (!x || !(x->info.flags & PXM_MATRIX_DATA_REFERENCE)) return PXM_ERR_INVALID_PTR;
    x->data = x->rawdata = static_cast<char *>(data);
    return PXM_ERR_NONE;
}

// "data16": a block of the library's memory becomes the owned raw block of a matrix with pointer
// data; its cells start at the block's first 16-byte boundary and must fit in it.
t_pxm_result matrix_data16(pxm_matrix *x, void *raw, long rawsize) {
    if (!x || !raw || rawsize <= 0 || rawsize > INT32_MAX || !owns_pointer_data(x)) return PXM_ERR_INVALID_PTR;
    char *block = static_cast<char *>(raw);
    char *data = align16(block);
    if (data - block + static_cast<long>(x->info.size) > rawsize) return PXM_ERR_INVALID_PTR;
    const int32_t size = x->info.size;
    if (block != x->rawdata) release_raw(x);
    x->rawdata = block;
    x->rawsize = static_cast<int32_t>(rawsize);
    x->data = data;
    x->info.size = size;
    return PXM_ERR_NONE;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API int32_t pxm_matrix_info_typesize(pxm_matrix_info *info) {
    if (!info) return 0;
    switch (cell_type(info->type)) {
    case CellType::Char: return 1;
    case CellType::Float64:
    case CellType::Symbol:
    case CellType::Object:
    case CellType::Pointer: return cell_size(cell_type(info->type));
    default: return 4;
    }
}

PXM_API t_pxm_result pxm_matrix_info_default(pxm_matrix_info *info) {
    if (!info) return PXM_ERR_INVALID_PTR;
    info->size = 0;
    info->type = matrix_syms().chr;
    info->flags = 0;
    info->dimcount = 2;
    for (int32_t &d : info->dim) d = 1;
    for (int32_t &s : info->dimstride) s = 0;
    info->planecount = 4;
    return PXM_ERR_NONE;
}

PXM_API pxm_matrix *pxm_matrix_new(pxm_matrix_info *info) {
    if (!g_class) return nullptr;
    auto *x = static_cast<pxm_matrix *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->data = nullptr;
    x->handle = nullptr;
    x->rawdata = nullptr;
    x->rawsize = 0;
    if (info) {
        x->info = *info;
        if (x->info.flags & PXM_MATRIX_DATA_FLAGS_USE)
            x->info.flags &= ~PXM_MATRIX_DATA_FLAGS_USE;
        else
            x->info.flags &= ~(PXM_MATRIX_DATA_FLAGS_USE | PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_REFERENCE);
    } else {
        pxm_matrix_info_default(&x->info);
    }
    if (matrix_rebuild(x) != PXM_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    return x;
}

PXM_API t_pxm_result pxm_matrix_free(pxm_matrix *x) {
    if (!x) return PXM_ERR_NONE;
    if (x->info.flags & PXM_MATRIX_DATA_REFERENCE) return PXM_ERR_NONE;
    if (x->info.flags & PXM_MATRIX_DATA_HANDLE) {
        t_handle h = x->handle;
        x->data = nullptr;
        x->handle = nullptr;
        sysmem_freehandle(h);
        return PXM_ERR_NONE;
    }
    release_raw(x);
    return PXM_ERR_NONE;
}

}  // extern "C"
