// "pxm_mop_io": one input or output of a matrix operator, with the cell types, dimension counts,
// dimensions and plane counts it accepts, and the restrictions that bend a description into
// that range.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "pxm_attr.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "pxm_mop_internal.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Describes one input or output of an operator and bends a matrix description into the range that
// it accepts. The descriptor starts from permissive defaults, its bounds are changed through
// attributes registered at fixed offsets in the struct, and the restrict functions read those same
// fields directly. Each restriction edits the caller's description in place and reports whether it
// changed. The class pointer below is shared by allocation and copying, and both return null until
// the class has been registered.
t_class *g_io_class = nullptr;

// Bounds kept within the 32 dimension slots, whatever was stored.
int32_t slots(int32_t count) { return std::min(std::max(count, 0), PXM_MATRIX_MAX_DIMCOUNT); }

// Everything after the object header is cleared first, so fields not set below start at zero. That
// matters for mindim and maxdim, where a zero entry means no bound, and for ioproc, where null is
// reported as the resamp procedure.
void io_defaults(pxm_mop_io *x) {
    std::memset(reinterpret_cast<char *>(x) + sizeof(t_object), 0, sizeof(pxm_mop_io) - sizeof(t_object));
    x->ioname = gensym("io");
    x->types[0] = gensym("char");
    x->types[1] = gensym("long");
    x->types[2] = gensym("float32");
    x->types[3] = gensym("float64");
    x->typescount = 4;
    x->mindimcount = 1;
    x->maxdimcount = PXM_MATRIX_MAX_DIMCOUNT;
    x->minplanecount = 1;
    x->maxplanecount = PXM_MATRIX_MAX_PLANECOUNT;
    x->typelink = x->dimlink = x->planelink = 1;
}

void *io_new() {
    auto *x = g_io_class ? static_cast<pxm_mop_io *>(object_alloc(g_io_class)) : nullptr;
    if (x) io_defaults(x);
    return x;
}

// The matrix pointer is left alone here, so freeing an io does not release the matrix it refers
// to.
void io_free(pxm_mop_io *) {}

// A copy of everything after the object header (the header is the new object's own).
void *io_newcopy(pxm_mop_io *x) {
    if (!x || !g_io_class) return nullptr;
    auto *copy = static_cast<pxm_mop_io *>(object_alloc(g_io_class));
    if (!copy) return nullptr;
    // The copy is shallow: both ios end up with the same matrix pointer, special word and io
    // procedure.
    std::memcpy(reinterpret_cast<char *>(copy) + sizeof(t_object), reinterpret_cast<const char *>(x) + sizeof(t_object),
                sizeof(pxm_mop_io) - sizeof(t_object));
    return copy;
}

void *io_restrict_type(pxm_mop_io *x, pxm_matrix_info *info) { return result_word(mop_io_restrict_type(x, info)); }
void *io_restrict_dim(pxm_mop_io *x, pxm_matrix_info *info) { return result_word(mop_io_restrict_dim(x, info)); }
void *io_restrict_planecount(pxm_mop_io *x, pxm_matrix_info *info) {
    return result_word(mop_io_restrict_planecount(x, info));
}

void *io_special(pxm_mop_io *x, intptr_t w) {
    if (x) x->special = w;
    return nullptr;
}
void *io_getspecial(pxm_mop_io *x) { return x ? reinterpret_cast<void *>(x->special) : nullptr; }
void *io_matrix(pxm_mop_io *x, void *m) {
    if (x) x->matrix = m;
    return nullptr;
}
void *io_getmatrix(pxm_mop_io *x) { return x ? x->matrix : nullptr; }
void *io_ioproc(pxm_mop_io *x, t_pxm_mop_ioproc proc) {
    if (x) x->ioproc = proc;
    return nullptr;
}
void *io_getioproc(pxm_mop_io *x) { return x ? reinterpret_cast<void *>(x->ioproc) : nullptr; }

t_object *offset_attr(const char *name, const char *type, size_t offset) {
    return static_cast<t_object *>(
        pxm_object_new(gensym("pxm_attr_offset"), name, gensym(type), 0L, nullptr, nullptr, static_cast<long>(offset)));
}

// The first offset locates the field holding the number of entries in use, the second the array
// itself; size is the capacity.
t_object *array_attr(const char *name, const char *type, long size, size_t countoffset, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, gensym(type), size, 0L,
                                                  nullptr, nullptr, static_cast<long>(countoffset),
                                                  static_cast<long>(offset)));
}

// The dimension-count bounds are also the counts of the bound arrays: 0..32.
t_object *dimcount_attr(const char *name, size_t offset) {
    t_object *a = offset_attr(name, "long", offset);
    // Both ends are clipped, so a count set through the attribute stays usable as an array length.
    // The restrictions clamp again through slots, because the field can also be written directly.
    if (a) pxm_attr_addfilterset_clip(a, 0, PXM_MATRIX_MAX_DIMCOUNT, 1, 1);
    return a;
}

void add_io_attributes(t_class *c) {
    t_object *attrs[] = {
        array_attr("types", "symbol", PXM_MOP_IO_MAX_TYPES, offsetof(pxm_mop_io, typescount),
                   offsetof(pxm_mop_io, types)),
        array_attr("mindim", "long", PXM_MATRIX_MAX_DIMCOUNT, offsetof(pxm_mop_io, mindimcount),
                   offsetof(pxm_mop_io, mindim)),
        array_attr("maxdim", "long", PXM_MATRIX_MAX_DIMCOUNT, offsetof(pxm_mop_io, maxdimcount),
                   offsetof(pxm_mop_io, maxdim)),
        dimcount_attr("mindimcount", offsetof(pxm_mop_io, mindimcount)),
        dimcount_attr("maxdimcount", offsetof(pxm_mop_io, maxdimcount)),
        offset_attr("minplanecount", "long", offsetof(pxm_mop_io, minplanecount)),
        offset_attr("maxplanecount", "long", offsetof(pxm_mop_io, maxplanecount)),
        offset_attr("typelink", "char", offsetof(pxm_mop_io, typelink)),
        offset_attr("dimlink", "char", offsetof(pxm_mop_io, dimlink)),
        offset_attr("planelink", "char", offsetof(pxm_mop_io, planelink)),
        offset_attr("ioname", "symbol", offsetof(pxm_mop_io, ioname)),
        offset_attr("matrixname", "symbol", offsetof(pxm_mop_io, matrixname)),
    };
    // An attribute that could not be created is skipped, and the class goes on without it.
    for (t_object *a : attrs)
        if (a) pxm_class_addattr(c, a);
}

}  // namespace

pxm_mop_io *mop_io_new() { return static_cast<pxm_mop_io *>(io_new()); }

// Types are compared as symbol pointers, which works because symbols are interned. The count is
// clamped to the array size before the scan.
t_pxm_result mop_io_restrict_type(pxm_mop_io *io, pxm_matrix_info *info) {
    if (!io || !info) return PXM_ERR_INVALID_PTR;
    const int32_t n = std::min(std::max(io->typescount, 0), PXM_MOP_IO_MAX_TYPES);
    for (int32_t i = 0; i < n; ++i)
        if (io->types[i] == info->type) return PXM_ERR_NONE;
    // The current type of an attached matrix wins over the list and is not checked against it.
    // Without a matrix, an io accepting float32 and float64 turns long into float32, its first
    // entry.
    info->type = io->matrix ? pxm_attr_getsym(io->matrix, mop_syms().type) : io->types[0];
    return PXM_ERR_GENERIC;
}

// The count is settled before the sizes, so a dimension added here is also subject to the size
// bounds. With mindimcount 2 and mindim[1] 4, a description of one dimension gets dim[1] = 1 and
// then 4.
t_pxm_result mop_io_restrict_dim(pxm_mop_io *io, pxm_matrix_info *info) {
    if (!io || !info) return PXM_ERR_INVALID_PTR;
    const int32_t mincount = slots(io->mindimcount), maxcount = slots(io->maxdimcount);
    bool changed = false;
    if (mincount && info->dimcount < mincount) {
        // Added dimensions get size 1, which keeps the number of cells: {320} becomes {320, 1}.
        // The max keeps a negative dimcount from indexing before the array.
        for (int32_t i = std::max(info->dimcount, 0); i < mincount; ++i) info->dim[i] = 1;
        info->dimcount = mincount;
        changed = true;
    } else if (maxcount && info->dimcount > maxcount) {
        // Only the count drops; the sizes past it stay in the array.
        info->dimcount = maxcount;
        changed = true;
    }
    for (int32_t i = 0; i < PXM_MATRIX_MAX_DIMCOUNT; ++i) {
        // A zero bound is skipped. The minimum is tested first, and a size raised to it is not
        // then compared with the maximum.
        if (io->mindim[i] && info->dim[i] < io->mindim[i]) {
            info->dim[i] = io->mindim[i];
            changed = true;
        } else if (io->maxdim[i] && info->dim[i] > io->maxdim[i]) {
            info->dim[i] = io->maxdim[i];
            changed = true;
        }
    }
    return changed ? PXM_ERR_GENERIC : PXM_ERR_NONE;
}

// Unlike the dimension bounds, zero is an ordinary limit here and does not switch the test off.
// With both limits at 4, a planecount of 1 or 5 becomes 4.
t_pxm_result mop_io_restrict_planecount(pxm_mop_io *io, pxm_matrix_info *info) {
    if (!io || !info) return PXM_ERR_INVALID_PTR;
    if (info->planecount < io->minplanecount) {
        info->planecount = io->minplanecount;
        return PXM_ERR_GENERIC;
    }
    if (info->planecount > io->maxplanecount) {
        info->planecount = io->maxplanecount;
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

t_class *mop_io_initclass() {
    // Repeated calls return the class already registered. After a failed creation the pointer is
    // still null, so a later call tries again.
    if (g_io_class) return g_io_class;
    t_class *c = pxm_class_new("pxm_mop_io", as_method(io_new), as_method(io_free),
                               static_cast<long>(sizeof(pxm_mop_io)), A_CANT, 0);
    if (!c) return nullptr;
    const struct {
        const char *name;
        t_method fun;
    } methods[] = {
        {"newcopy", as_method(io_newcopy)},
        {"restrict_type", as_method(io_restrict_type)},
        {"restrict_dim", as_method(io_restrict_dim)},
        {"restrict_planecount", as_method(io_restrict_planecount)},
        {"special", as_method(io_special)},
        {"getspecial", as_method(io_getspecial)},
        {"matrix", as_method(io_matrix)},
        {"getmatrix", as_method(io_getmatrix)},
        {"decorator", as_method(io_getmatrix)},
        {"ioproc", as_method(io_ioproc)},
        {"getioproc", as_method(io_getioproc)},
    };
    // A_CANT passes arguments through untyped, which the pointer and procedure arguments of these
    // methods need. The names decorator and getmatrix lead to the same function.
    for (const auto &m : methods) pxm_class_addmethod(c, m.fun, m.name, A_CANT, 0);
    add_io_attributes(c);
    pxm_class_register(c);
    // Set last, so that no io can be allocated from a class still lacking its methods and
    // attributes.
    g_io_class = c;
    return c;
}

}  // namespace pxm
