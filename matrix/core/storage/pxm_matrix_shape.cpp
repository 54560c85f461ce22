// Changing a matrix's shape: a description applied as a whole ("setinfo", "setinfo_ex", the
// typed "setinfo"), one attribute at a time ("type", "dim", "planecount"), or read from atoms
// (the typed "new"); and a fresh matrix of the same shape ("newcopy"). An unchanged shape keeps
// the data as it is; every change reallocates it zero-filled, and a change the matrix cannot take
// leaves it as it was.
#include <algorithm>

#include "pxm_atom.h"
#include "pxm_memory.h"
#include "pxm_matrix_internal.h"
#include "rux_notify.h"
#include "rux_object.h"

namespace pxm {

namespace {

bool dimcount_valid(int32_t n) { return n >= 0 && n <= PXM_MATRIX_MAX_DIMCOUNT; }

bool is_number(const t_atom &a) { return a.a_type == A_LONG || a.a_type == A_FLOAT; }

// Plane count, type and dimensions from atoms, as the typed "new" and "setinfo" read them. Only
// the atoms that are there change the description.
void info_from_atoms(pxm_matrix_info &info, long ac, const t_atom *av) {
    if (ac < 1 || !av) return;
    const t_atom_long planes = is_number(av[0]) ? pxm_atom_getlong(&av[0]) : 0;
    info.planecount = planes >= 1 ? static_cast<int32_t>(std::min<t_atom_long>(planes, PXM_MATRIX_MAX_PLANECOUNT)) : 1;
    if (ac < 2) return;
    info.type = av[1].a_type == A_SYM ? av[1].a_w.w_sym : matrix_syms().empty;
    if (ac < 3) return;
    const long n = std::min<long>(ac - 2, PXM_MATRIX_MAX_DIMCOUNT);
    for (long i = 0; i < n; ++i) info.dim[i] = pxm_atom_getlong(&av[2 + i]);
    info.dimcount = static_cast<int32_t>(n);
}

pxm_matrix_info *matrix_info_of(void *o, pxm_matrix_info &out) {
    if (!is_matrix(o)) return nullptr;
    return pxm_object_method(o, matrix_syms().getinfo, &out) == nullptr ? &out : nullptr;
}

void notify_setinfo(pxm_matrix *x) { object_notify(x, matrix_syms().setinfo, nullptr); }

}  // namespace

t_pxm_result matrix_apply_info(pxm_matrix_info *info, pxm_matrix *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const pxm_matrix_info was = x->info;
    if (!info) {
        pxm_matrix_info_default(&x->info);
        return matrix_rebuild(x, &was);
    }
    if (!dimcount_valid(info->dimcount)) return PXM_ERR_INVALID_PTR;
    pxm_matrix_info &in = x->info;
    bool changed = info->type != in.type || info->dimcount != in.dimcount || info->planecount != in.planecount;
    for (int32_t i = 0; !changed && i < info->dimcount; ++i) changed = info->dim[i] != in.dim[i];
    if (!changed) return PXM_ERR_NONE;
    in.type = info->type;
    in.planecount = info->planecount;
    in.dimcount = info->dimcount;
    for (int32_t i = 0; i < info->dimcount; ++i) in.dim[i] = std::max(info->dim[i], 1);
    return matrix_rebuild(x, &was);
}

t_pxm_result matrix_setinfo(pxm_matrix *x, pxm_matrix_info *info) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const t_pxm_result r = matrix_apply_info(info, x);
    notify_setinfo(x);
    return r;
}

t_pxm_result matrix_setinfo_ex(pxm_matrix *x, pxm_matrix_info *info) {
    if (!x || !info || !dimcount_valid(info->dimcount)) return PXM_ERR_INVALID_PTR;
    const bool was_reference = x->info.flags & PXM_MATRIX_DATA_REFERENCE;
    if (info->flags & PXM_MATRIX_DATA_REFERENCE) {
        // Storage the matrix owned is released before it starts pointing elsewhere; nothing
        // would free it afterwards.
        if (!was_reference) {
            if (x->info.flags & PXM_MATRIX_DATA_HANDLE) {
                sysmem_freehandle(x->handle);
                x->handle = nullptr;
                x->data = nullptr;
            } else {
                matrix_freedata(x);
            }
        }
        x->info = *info;
        x->rawsize = info->size;
        object_notify(x, matrix_syms().modified, nullptr);
        return PXM_ERR_NONE;
    }
    if (was_reference) {
        x->info.flags = info->flags & ~PXM_MATRIX_DATA_REFERENCE;
        x->data = x->rawdata = nullptr;
        x->info.size = 0;
        x->rawsize = 0;
        x->info.type = matrix_syms().empty;
    } else {
        // Handle and pointer storage do not change into each other: the matrix keeps its kind.
        x->info.flags = (info->flags & ~PXM_MATRIX_DATA_HANDLE) | (x->info.flags & PXM_MATRIX_DATA_HANDLE);
    }
    const t_pxm_result r = matrix_apply_info(info, x);
    notify_setinfo(x);
    return r;
}

void *matrix_newcopy(pxm_matrix *x) {
    if (!x || !matrix_class()) return nullptr;
    auto *copy = static_cast<pxm_matrix *>(object_alloc(matrix_class()));
    if (!copy) return nullptr;
    const long was = matrix_lock(x, 1);
    copy->info = x->info;
    matrix_lock(x, was);
    copy->data = nullptr;
    copy->rawdata = nullptr;
    copy->rawsize = 0;
    copy->handle = (copy->info.flags & PXM_MATRIX_DATA_REFERENCE) ? x->handle : nullptr;
    if (matrix_rebuild(copy) != PXM_ERR_NONE) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

// The typed "new": a matrix from atoms (plane count, type, dimensions).
void *matrix_new_typed(t_symbol *, long ac, t_atom *av) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info_from_atoms(info, ac, av);
    return pxm_matrix_new(&info);
}

// The typed "setinfo": the description of a matrix given as an object or by its registered name,
// else the matrix's own description changed by the atoms.
void *matrix_setinfo_typed(pxm_matrix *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return nullptr;
    pxm_matrix_info info;
    pxm_matrix_info *found = nullptr;
    if (ac >= 1 && av && av[0].a_type == A_OBJ) found = matrix_info_of(av[0].a_w.w_obj, info);
    if (!found && ac == 1 && av && av[0].a_type == A_SYM)
        found = matrix_info_of(pxm_object_findregistered(av[0].a_w.w_sym), info);
    if (!found) {
        info = x->info;
        info_from_atoms(info, ac, av);
    }
    matrix_apply_info(&info, x);
    notify_setinfo(x);
    return nullptr;
}

// Attribute setters. Each leaves the matrix alone when the value does not change.
t_pxm_result matrix_set_type(pxm_matrix *x, void *, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_NONE;
    t_symbol *type = av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym : matrix_syms().empty;
    if (type == x->info.type) return PXM_ERR_NONE;
    const pxm_matrix_info was = x->info;
    x->info.type = type;
    return matrix_rebuild(x, &was);
}

t_pxm_result matrix_set_planecount(pxm_matrix *x, void *, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return PXM_ERR_NONE;
    const t_atom_long v = pxm_atom_getlong(&av[0]);
    const int32_t planes = static_cast<int32_t>(std::min<t_atom_long>(std::max<t_atom_long>(v, 1), 32));
    if (planes == x->info.planecount) return PXM_ERR_NONE;
    const pxm_matrix_info was = x->info;
    x->info.planecount = planes;
    return matrix_rebuild(x, &was);
}

t_pxm_result matrix_set_dim(pxm_matrix *x, void *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_NONE;
    const int32_t n = static_cast<int32_t>(std::min<long>(av ? std::max(ac, 0L) : 0, PXM_MATRIX_MAX_DIMCOUNT));
    int32_t dims[PXM_MATRIX_MAX_DIMCOUNT];
    bool changed = n != x->info.dimcount;
    for (int32_t i = 0; i < n; ++i) {
        dims[i] = std::max<int32_t>(pxm_atom_getlong(&av[i]), 1);
        changed = changed || dims[i] != x->info.dim[i];
    }
    if (!changed) return PXM_ERR_NONE;
    const pxm_matrix_info was = x->info;
    x->info.dimcount = n;
    std::copy(dims, dims + n, x->info.dim);
    return matrix_rebuild(x, &was);
}

// "dimstride", "size" and "flags" follow from the shape; nobody sets them.
t_pxm_result matrix_set_refused(pxm_matrix *, void *, long, t_atom *) { return PXM_ERR_GENERIC; }

}  // namespace pxm
