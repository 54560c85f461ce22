// Atom lists handed between caller and callee: the caller either gives the room (count and list
// both set) or the callee allocates and the caller frees.
#include <cstring>

#include "rux_atom.h"
#include "rux_sysmem.h"

namespace {

// Asks for at least one atom, so an empty list still gets a block of its own.
t_atom *new_atoms(long n) {
    if (n < 1) n = 1;
    return reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n) * sizeof(t_atom)));
}

}  // namespace

extern "C" {

RUX_API t_rux_err atom_alloc(long *ac, t_atom **av, char *alloc) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    // Both must be set for the caller's room to count; otherwise *av is overwritten with a new
    // list.
    if (*ac && *av) {
        if (alloc) *alloc = 0;
        return RUX_ERR_NONE;
    }
    *ac = 0;
    t_atom *list = new_atoms(1);
    if (!list) return RUX_ERR_OUT_OF_MEMORY;
    *av = list;
    *ac = 1;
    if (alloc) *alloc = 1;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atom_alloc_array(long minsize, long *ac, t_atom **av, char *alloc) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    if (*ac && *av) {
        if (alloc) *alloc = 0;
        // Too little room is an error, not a reason to allocate; the caller's count and list stay
        // unchanged.
        if (*ac < minsize) return RUX_ERR_GENERIC;
        *ac = minsize;
        return RUX_ERR_NONE;
    }
    *ac = 0;
    t_atom *list = new_atoms(minsize);
    if (!list) return RUX_ERR_OUT_OF_MEMORY;
    *av = list;
    *ac = minsize;
    if (alloc) *alloc = 1;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atoms_copyout(long *ac, t_atom **av, long n, const t_atom *src) {
    if (!ac || !av) return RUX_ERR_GENERIC;
    if (n < 0 || (n > 0 && !src)) return RUX_ERR_GENERIC;
    if (*ac && *av) {
        // A short room truncates without an error: with room for 4 and 6 atoms to copy, 4 are
        // copied and *ac becomes 4.
        long copied = *ac < n ? *ac : n;
        if (copied > 0) std::memcpy(*av, src, static_cast<size_t>(copied) * sizeof(t_atom));
        *ac = copied;
        return RUX_ERR_NONE;
    }
    // With n of 0 the caller still receives a block to free, though *ac is 0.
    t_atom *list = new_atoms(n);
    if (!list) {
        *ac = 0;
        return RUX_ERR_GENERIC;
    }
    if (n > 0) std::memcpy(list, src, static_cast<size_t>(n) * sizeof(t_atom));
    *av = list;
    *ac = n;
    return RUX_ERR_NONE;
}

// Must be paired with atom_dynamic_end on the same local array, which frees the list only if its
// address differs. With 8 local atoms, needing 10 allocates, and the result may then be null.
RUX_API t_atom *atom_dynamic_start(const t_atom *local_array, long local_count, long needed) {
    if (needed > 0 && needed > local_count) return new_atoms(needed);
    return const_cast<t_atom *>(local_array);
}

RUX_API void atom_dynamic_end(const t_atom *local_array, t_atom *list) {
    if (list && list != local_array) sysmem_freeptr(list);
}

}  // extern "C"
