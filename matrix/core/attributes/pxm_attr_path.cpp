// The get and set paths of the library's attributes and the classes' default getters and
// setters.
#include <algorithm>
#include <cstring>

#include "pxm_memory.h"
#include "pxm_attr_class.h"
#include "pxm_attr_defaults.h"
#include "matrix/core/pxm_result.h"
#include "rux_attr.h"

namespace pxm {

namespace {

// Bounds the stack copy that attr_write hands to a set filter.
constexpr long kFilterAtoms = 256;

char *at(void *owner, int32_t offset) { return static_cast<char *>(owner) + offset; }

// Gives n values, read by `read`, in the caller's room (at most its count) or in a new block of
// library memory when the caller gave none.
template <typename Read> t_pxm_result give(long *ac, t_atom **av, long n, Read read) {
    if (!ac || !av) return PXM_ERR_INVALID_PTR;
    if (n < 0) n = 0;
    // The caller chooses the mode by what it passes in. A positive count with a pointer is room to
    // fill: room for 8 and 3 values sets the count to 3, while room for 2 takes the first 2.
    // Otherwise a block is allocated, which the caller frees with pxm_freebytes using the count
    // given back.
    if (*ac <= 0 || !*av) {
        *ac = 0;
        *av = nullptr;
        // No values and no room is a success with a null pointer, so a caller has to check the
        // pointer as well as the result.
        if (n == 0) return PXM_ERR_NONE;
        *av = static_cast<t_atom *>(pxm_getbytes(n * static_cast<long>(sizeof(t_atom))));
        if (!*av) return PXM_ERR_OUT_OF_MEM;
        *ac = n;
    } else if (*ac > n) {
        *ac = n;
    }
    for (long i = 0; i < *ac; ++i) read(i, *av + i);
    return PXM_ERR_NONE;
}

// The number of values an array attribute holds now: its owner's count field, kept within the
// array, or the whole array when the owner keeps no count.
long array_count(const t_pxm_attr_offset_array *x, void *owner) {
    // 0 can mean "no count field" because offset 0 is the owner's header.
    if (!x->offsetcount) return x->size;
    int32_t n;
    std::memcpy(&n, at(owner, x->offsetcount), sizeof n);
    // With a size of 16, a count field of 20 gives 16 and one of -1 gives 0, so the getter stays
    // inside the array.
    return std::min<long>(std::max<int32_t>(n, 0), x->size);
}

}  // namespace

// The getter fills the atoms first and the filter then changes them in place, so with the default
// getters the stored value stays unfiltered. The result is the getter's; the filter's own is
// dropped.
t_pxm_result attr_read(t_pxm_attr *x, void *owner, long *ac, t_atom **av) {
    if (!x || !x->get) return PXM_ERR_GENERIC;
    const t_pxm_result r = word_result(x->get(owner, x, ac, av));
    if (x->filterget && ac && av && *av) pxm_object_method(x->filterget, attr_syms().filter, *ac, *av, owner, x);
    return r;
}

// Without a filter the caller's atoms go straight to the setter, however many there are. With one,
// the filter changes the copy and the caller's atoms stay as they were; 300 atoms are cut to 256.
t_pxm_result attr_write(t_pxm_attr *x, void *owner, long ac, t_atom *av) {
    if (!x || !x->set) return PXM_ERR_GENERIC;
    if (!x->filterset) return word_result(x->set(owner, x, ac, av));
    // The filter works on a copy of at most 256 atoms.
    t_atom copy[kFilterAtoms];
    ac = av ? std::min(std::max(ac, 0L), kFilterAtoms) : 0;
    if (ac) std::memcpy(copy, av, static_cast<size_t>(ac) * sizeof(t_atom));
    pxm_object_method(x->filterset, attr_syms().filter, ac, copy, owner, x);
    // The setter runs even when no atoms are left, and the classes differ there: attribute_set
    // keeps the old value, offset_set answers an error and offset_array_set empties the array.
    return word_result(x->set(owner, x, ac, copy));
}

// Has the signature of a getter, so it can be handed out in place of one. It must not be stored in
// x->get: attr_read calls that field and would recurse without end.
void *filtered_get(void *owner, t_pxm_attr *x, long *ac, t_atom **av) {
    return result_word(attr_read(x, owner, ac, av));
}

void *filtered_set(void *owner, t_pxm_attr *x, long ac, t_atom *av) {
    return result_word(attr_write(x, owner, ac, av));
}

void *attribute_get(void *, t_pxm_attribute *x, long *ac, t_atom **av) {
    const Elem e = elem_of(x->a.type);
    const size_t es = elem_size(e);
    const auto *data = static_cast<const char *>(x->data);
    // No data or an unknown type reads as an empty value, not as an error.
    const long n = data && es ? x->count : 0;
    return result_word(give(ac, av, n, [&](long i, t_atom *out) { elem_get(e, data + i * es, out); }));
}

void *attribute_set(void *, t_pxm_attribute *x, long ac, t_atom *av) {
    if (ac <= 0 || !av) return nullptr;
    const Elem e = elem_of(x->a.type);
    const size_t es = elem_size_checked(x->a.type);
    if (!es) return result_word(PXM_ERR_GENERIC);
    // The size of the old block is worked out from the old count, so this must come before the
    // count changes, and the type must still be the one the block was made with.
    if (x->data) pxm_freebytes(x->data, x->count * static_cast<long>(es));
    x->data = pxm_getbytes(ac * static_cast<long>(es));
    if (!x->data) {
        // Data and count are cleared together, so a later read finds an empty value.
        x->count = 0;
        return result_word(PXM_ERR_OUT_OF_MEM);
    }
    x->count = static_cast<int32_t>(ac);
    for (long i = 0; i < ac; ++i) elem_set(e, static_cast<char *>(x->data) + i * es, av + i);
    return nullptr;
}

void *computed_set(void *, t_pxm_attr *, long, t_atom *) { return result_word(PXM_ERR_GENERIC); }

t_method default_setter(long flags, t_method get, bool field, t_method fallback) {
    // Without a getter of its own the attribute keeps the fallback, even with ATTRFLAG_NOSET.
    return get && ((flags & ATTRFLAG_NOSET) || !field) ? as_method(computed_set) : fallback;
}

void *offset_get(void *owner, t_pxm_attr_offset *x, long *ac, t_atom **av) {
    if (!owner) return result_word(PXM_ERR_INVALID_PTR);
    const Elem e = elem_of(x->a.type);
    return result_word(give(ac, av, 1, [&](long, t_atom *out) { elem_get(e, at(owner, x->offset), out); }));
}

// Takes the first atom and ignores the others; an empty list is an error, as a single field can't
// be empty.
void *offset_set(void *owner, t_pxm_attr_offset *x, long ac, t_atom *av) {
    if (!owner || ac <= 0 || !av) return result_word(PXM_ERR_INVALID_PTR);
    elem_set(elem_of(x->a.type), at(owner, x->offset), av);
    return nullptr;
}

void *offset_array_get(void *owner, t_pxm_attr_offset_array *x, long *ac, t_atom **av) {
    if (!owner) return result_word(PXM_ERR_INVALID_PTR);
    const Elem e = elem_of(x->a.type);
    const size_t es = elem_size(e);
    char *first = at(owner, x->offset);
    return result_word(
        give(ac, av, array_count(x, owner), [&](long i, t_atom *out) { elem_get(e, first + i * es, out); }));
}

void *offset_array_set(void *owner, t_pxm_attr_offset_array *x, long ac, t_atom *av) {
    if (!owner || (ac > 0 && !av)) return result_word(PXM_ERR_INVALID_PTR);
    const Elem e = elem_of(x->a.type);
    const size_t es = elem_size(e);
    char *first = at(owner, x->offset);
    // Surplus atoms are dropped: 6 atoms for an array of 4 write 4.
    const long n = std::min<long>(std::max(ac, 0L), x->size);
    for (long i = 0; i < n; ++i) elem_set(e, first + i * es, av + i);
    // With a count field the elements past n keep their old bytes, and array_count hides them from
    // the getter: 2 atoms into an array of 4 set the count to 2, and the next read gives 2.
    if (x->offsetcount) {
        const auto count = static_cast<int32_t>(n);
        std::memcpy(at(owner, x->offsetcount), &count, sizeof count);
    } else if (e != Elem::Atom) {
        // Without a count the whole array is the value: the rest becomes zero.
        std::memset(first + n * es, 0, static_cast<size_t>(x->size - n) * es);
    }
    return nullptr;
}

}  // namespace pxm
