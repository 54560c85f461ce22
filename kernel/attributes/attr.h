// The records of the attribute and filter classes, and the value conversions they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rux_attr.h"
#include "rux_object.h"

namespace rux {

// Moves on whenever an attribute is added to or taken from a class or an object (an attribute's
// own attributes included), a value kept inside an attribute is set, or a class goes: what a
// caller read from attributes earlier still holds while the number is the same. Adding and taking
// move it both before and after the change, so that what another thread read while the change
// was under way is never kept under the final number.
uint64_t attr_generation();
void attr_changed();

// The prefix every attribute class shares.
struct t_attr {
    t_object ob;
    t_symbol *name;
    t_symbol *type;
    int32_t flags;
    t_method getter;
    t_method setter;
    t_object *getfilter;
    t_object *setfilter;
    // The attribute's own attributes recorded at class registration and not made yet (made
    // together the first time anything reaches its storage); read and set atomically.
    void *pendingmeta;
};

// Class "attribute": the value lives in the attribute.
struct t_attribute {
    t_attr a;
    void *data;    // `size` elements
    int32_t size;
};

// Class "attr_offset": the value is a field of the owner.
struct t_attr_offset {
    t_attr a;
    int32_t offset;
};

// Class "attr_offset_array": an array field of the owner, with an optional count field.
struct t_attr_offset_array {
    t_attr a;
    int32_t offset;
    int32_t size;
    int32_t countoffset;  // 0: the array always holds `size` elements
};

struct t_attr_filter_clip {
    t_object ob;
    t_symbol *type;
    double scale;
    double min;
    double max;
    unsigned char usescale;
    unsigned char usemin;
    unsigned char usemax;
};

struct t_attr_filter_proc {
    t_object ob;
    t_method proc;
};

// Element types, decided once from the type symbol.
enum class ElemType { Char, Long, Float32, Float64, Atom, Symbol, Object, Pointer, Unknown };

ElemType attr_elemtype(t_symbol *type);
// Bytes of one element; unknown types post "attribute: unknown type '%s'" and give 0.
size_t attr_typesize(t_symbol *type);
size_t elem_size(ElemType t);

// One element at `p` as an atom ("char" unsigned, "float64" narrowed, unknown a long 0).
void elem_get(ElemType t, const void *p, t_atom *out);
// One atom stored into the element at `p`; unknown types store nothing.
void elem_set(ElemType t, void *p, const t_atom *in);

// Registers the five classes in "nobox" (object system start-up); safe to call again.
void attr_initclasses();
t_class *attribute_class();
t_class *attr_offset_class();
t_class *attr_offset_array_class();
t_class *attr_filter_clip_class();
// Whether c is one of the three attribute classes (false before they are made).
bool attr_is_attr_class(const t_class *c);
t_class *attr_filter_proc_class();

// What the attribute's "getmethod" answers for "get" (or "set"): read straight from the record
// for the attribute classes, asked by message for any other attribute object.
t_method attr_accessor(t_object *attr, bool get);
// What the attribute's "getflags" answers: read straight from the record for the attribute
// classes, asked by message for any other attribute object.
long attr_flags(t_object *attr);
// The name of an attribute, as its "getname" method answers it (read straight from the
// attribute classes' own records, asked of any other kind of attribute).
t_symbol *attr_name(t_object *attr);

// The get and set paths of an attribute (filters included), and its calling-style code.
t_rux_err attr_get_path(t_attr *attr, void *owner, long *ac, t_atom **av);
t_rux_err attr_set_path(t_attr *attr, void *owner, long ac, t_atom *av);

// Cached symbols used on every access.
struct AttrSyms {
    t_symbol *get, *set, *getmethod, *getname, *gettype, *filter, *usercanset, *usercanget, *object_clone,
        *getsize, *empty;
};
const AttrSyms &attr_syms();

}  // namespace rux
