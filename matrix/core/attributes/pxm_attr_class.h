// The records of the library's attribute and filter classes, their element conversions and the
// get and set paths they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxm_attr.h"

namespace pxm {

// The part every attribute class shares.
struct t_pxm_attr {
    t_object ob;
    t_symbol *name;
    t_symbol *type;
    int32_t flags;
    t_method get;
    t_method set;
    t_object *filterget;
    t_object *filterset;
    int32_t reserved;
};

// "pxm_attribute": the value lives in the attribute.
struct t_pxm_attribute {
    t_pxm_attr a;
    void *data;
    int32_t count;
};

// "pxm_attr_offset": the value is a field of the owner.
struct t_pxm_attr_offset {
    t_pxm_attr a;
    int32_t offset;
};

// "pxm_attr_offset_array": an array field of the owner, with an optional count field.
struct t_pxm_attr_offset_array {
    t_pxm_attr a;
    int32_t offset;
    int32_t size;
    int32_t offsetcount;  // 0: the owner keeps no count
};

struct t_pxm_attr_filter_clip {
    t_object ob;
    t_symbol *type;
    double scale;
    double min;
    double max;
    char usescale;
    char usemin;
    char usemax;
};

struct t_pxm_attr_filter_proc {
    t_object ob;
    t_method proc;
};

enum class Elem { Char, Long, Float32, Float64, Symbol, Pointer, Object, Atom, Unknown };

Elem elem_of(t_symbol *type);
// Bytes of one element; 0 for an unknown type.
size_t elem_size(Elem e);
// elem_size, posting "pxm.attribute: unknown type" when the type has none.
size_t elem_size_checked(t_symbol *type);
// One element read into an atom, and one atom written into an element.
void elem_get(Elem e, const void *p, t_atom *out);
void elem_set(Elem e, void *p, const t_atom *in);

// The read and write paths, filters included.
t_pxm_result attr_read(t_pxm_attr *x, void *owner, long *ac, t_atom **av);
t_pxm_result attr_write(t_pxm_attr *x, void *owner, long ac, t_atom *av);

// The attribute as a record of the library's own classes, or null for any other object.
t_pxm_attr *own_attr(t_object *attr);

// Makes the five classes and registers them in the library namespace (once).
void attr_initclasses();

// Cached symbols of the attribute protocol.
struct AttrSyms {
    t_symbol *get, *set, *filter, *getsize, *gettype, *filterget, *filterset, *empty;
};
const AttrSyms &attr_syms();

template <typename F> t_method as_method(F f) { return reinterpret_cast<t_method>(f); }
inline void *as_word(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }
inline long word_long(void *w) { return static_cast<long>(reinterpret_cast<intptr_t>(w)); }

}  // namespace pxm
