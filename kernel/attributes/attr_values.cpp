// Attribute values: element types and their conversions, and the default getters and setters of
// the three attribute classes. Owner fields are read and written with their real sizes and
// without assuming alignment.
#include <cstring>

#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/text/atom_internal.h"
#include "attr.h"
#include "attr_defaults.h"

namespace rux {

namespace {

// The symbols of the known type names. gensym returns one pointer per name, so a type is
// recognised by comparing pointers.
struct TypeSyms {
    t_symbol *c, *l, *f32, *f64, *atom, *sym, *obj, *ptr;
};

// Filled on the first call rather than at program start; the language makes that first fill happen
// once even with several threads.
const TypeSyms &type_syms() {
    static const TypeSyms s{gensym("char"),   gensym("long"),   gensym("float32"), gensym("float64"),
                            gensym("atom"),   gensym("symbol"), gensym("object"),  gensym("pointer")};
    return s;
}

// The copy through memcpy is what allows any address: dereferencing a cast pointer would need an
// aligned field of exactly that type.
template <typename T> T load(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Callers name T explicitly because it fixes how many bytes of the owner are overwritten; a
// deduced wider type would spill into the next field.
template <typename T> void store(void *p, T v) { std::memcpy(p, &v, sizeof(T)); }

// The caller's room when both count and list are given, else a new list of `n` atoms (null for
// none). False when the allocation failed.
bool out_list(long *ac, t_atom **av, long n, long *room) {
    // The smaller of the caller's room and the value's length wins: room for 3 and a value of 8
    // gives 3 atoms. A negative count becomes 0.
    if (*ac && *av) {
        *room = *ac < n ? *ac : n;
        if (*room < 0) *room = 0;
        return true;
    }
    *av = nullptr;
    *room = n;
    // An empty value is a success with a null list, so callers must not take a null list for a
    // failure.
    if (n <= 0) {
        *room = 0;
        return true;
    }
    *av = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n) * sizeof(t_atom)));
    if (!*av) {
        *room = 0;
        return false;
    }
    return true;
}

}  // namespace

// Silent on an unknown type, unlike attr_typesize, so it can be used to probe a type.
ElemType attr_elemtype(t_symbol *type) {
    const TypeSyms &s = type_syms();
    if (type == s.c) return ElemType::Char;
    if (type == s.l) return ElemType::Long;
    if (type == s.f32) return ElemType::Float32;
    if (type == s.f64) return ElemType::Float64;
    if (type == s.atom) return ElemType::Atom;
    if (type == s.sym) return ElemType::Symbol;
    if (type == s.obj) return ElemType::Object;
    if (type == s.ptr) return ElemType::Pointer;
    return ElemType::Unknown;
}

// These are the widths of the fields in the owner, and the stride of its arrays. A "long" element
// is 4 bytes whatever the platform's long is. Size 0 marks an unknown type, which callers check
// before touching elements.
size_t elem_size(ElemType t) {
    switch (t) {
    case ElemType::Char: return 1;
    case ElemType::Long: return sizeof(int32_t);
    case ElemType::Float32: return sizeof(float);
    case ElemType::Float64: return sizeof(double);
    case ElemType::Atom: return sizeof(t_atom);
    case ElemType::Symbol:
    case ElemType::Object:
    case ElemType::Pointer: return sizeof(void *);
    default: return 0;
    }
}

size_t attr_typesize(t_symbol *type) {
    ElemType t = attr_elemtype(type);
    if (t == ElemType::Unknown) post("attribute: unknown type '%s'", type && type->name ? type->name : "NULL");
    return elem_size(t);
}

// Reads one element into an atom. A char is read unsigned, so the byte 0xFF gives 255 and not -1.
void elem_get(ElemType t, const void *p, t_atom *out) {
    switch (t) {
    case ElemType::Char: atom_setlong(out, load<unsigned char>(p)); break;
    case ElemType::Long: atom_setlong(out, load<int32_t>(p)); break;
    case ElemType::Float32: atom_setfloat(out, load<float>(p)); break;
    // The double is narrowed to float on the way out, so 16777217.0 reads back as 16777216.
    case ElemType::Float64: atom_setfloat(out, static_cast<float>(load<double>(p))); break;
    case ElemType::Atom: std::memcpy(out, p, sizeof(t_atom)); break;
    case ElemType::Symbol: atom_setsym(out, load<t_symbol *>(p)); break;
    case ElemType::Object:
    case ElemType::Pointer: atom_setobj(out, load<void *>(p)); break;
    default: atom_setlong(out, 0); break;
    }
}

// The reverse of elem_get. A char keeps the low eight bits, so 300 is stored as 44 and -1 as 255.
// An unknown type writes nothing.
void elem_set(ElemType t, void *p, const t_atom *in) {
    switch (t) {
    case ElemType::Char: store<unsigned char>(p, static_cast<unsigned char>(atom_getlong(in) & 0xFF)); break;
    case ElemType::Long: store<int32_t>(p, atom_getlong(in)); break;
    case ElemType::Float32: store<float>(p, atom_getfloat(in)); break;
    case ElemType::Float64: store<double>(p, static_cast<double>(atom_getfloat(in))); break;
    case ElemType::Atom: std::memcpy(p, in, sizeof(t_atom)); break;
    case ElemType::Symbol: store<t_symbol *>(p, atom_getsym(in)); break;
    case ElemType::Object:
    case ElemType::Pointer: store<void *>(p, atom_getobj(in)); break;
    default: break;
    }
}

// "attribute": the value in `data`, `size` elements.
t_rux_err attribute_default_get(void *, t_attribute *x, long *ac, t_atom **av) {
    if (!x || !ac || !av) return RUX_ERR_INVALID_PTR;
    ElemType t = attr_elemtype(x->a.type);
    size_t es = attr_typesize(x->a.type);
    long room = 0;
    if (!out_list(ac, av, x->size, &room)) {
        *ac = 0;
        return RUX_ERR_OUT_OF_MEMORY;
    }
    const char *data = static_cast<const char *>(x->data);
    for (long i = 0; i < room; ++i) {
        // Without data or a known element size the atoms are still filled, with 0, so the caller
        // never reads unset ones.
        if (data && es) elem_get(t, data + static_cast<size_t>(i) * es, *av + i);
        else atom_setlong(*av + i, 0);
    }
    *ac = room;
    return RUX_ERR_NONE;
}

// Replaces the whole value. The old block is freed first, so `av` must not point into it. The size
// is raised only once the new block exists: an empty list or a failed allocation leaves null data
// with size 0, which the getter answers as an empty value.
t_rux_err attribute_default_set(void *, t_attribute *x, long ac, t_atom *av) {
    if (!x) return RUX_ERR_INVALID_PTR;
    attr_changed();
    sysmem_freeptr(x->data);
    x->data = nullptr;
    x->size = 0;
    if (ac <= 0 || !av) return RUX_ERR_NONE;
    ElemType t = attr_elemtype(x->a.type);
    size_t es = attr_typesize(x->a.type);
    size_t bytes = static_cast<size_t>(ac) * es;
    // An unknown type has element size 0; the one-byte minimum keeps the block non-null, and the
    // getter then answers `ac` zeros.
    x->data = sysmem_newptrclear(static_cast<t_ptr_size>(bytes ? bytes : 1));
    if (!x->data) return RUX_ERR_OUT_OF_MEMORY;
    x->size = static_cast<int32_t>(ac);
    if (es)
        for (long i = 0; i < ac; ++i) elem_set(t, static_cast<char *>(x->data) + static_cast<size_t>(i) * es, av + i);
    return RUX_ERR_NONE;
}

// Refuses each set; attr_default_setter picks it for attributes whose value comes from a getter.
t_rux_err attr_computed_set(void *, t_attr *, long, t_atom *) { return RUX_ERR_GENERIC; }

// With a custom getter, the fallback setter is kept only if there is a field to write and NOSET is
// clear. Without a getter the fallback is returned whatever the flags.
t_method attr_default_setter(long flags, t_method get, bool field, t_method fallback) {
    return get && ((flags & ATTRFLAG_NOSET) || !field) ? as_method(attr_computed_set) : fallback;
}

// "attr_offset": one element at the owner's address plus `offset`.
t_rux_err attr_offset_default_get(void *owner, t_attr_offset *x, long *ac, t_atom **av) {
    if (!x || !ac || !av) return RUX_ERR_INVALID_PTR;
    if (!(*ac && *av)) {
        *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*av) {
            *ac = 0;
            return RUX_ERR_OUT_OF_MEMORY;
        }
    }
    *ac = 1;
    ElemType t = attr_elemtype(x->a.type);
    // With no owner or an unknown type the answer is still one atom, the long 0, and a success.
    if (owner && t != ElemType::Unknown) elem_get(t, static_cast<char *>(owner) + x->offset, *av);
    else atom_setlong(*av, 0);
    return RUX_ERR_NONE;
}

// Only the first atom is used; further ones are ignored.
t_rux_err attr_offset_default_set(void *owner, t_attr_offset *x, long ac, t_atom *av) {
    if (!x || ac <= 0 || !av || !owner) return RUX_ERR_INVALID_PTR;
    elem_set(attr_elemtype(x->a.type), static_cast<char *>(owner) + x->offset, av);
    return RUX_ERR_NONE;
}

// "attr_offset_array": `size` elements at `offset`, their number at `countoffset` when set.
t_rux_err attr_offset_array_default_get(void *owner, t_attr_offset_array *x, long *ac, t_atom **av) {
    if (!x || !ac || !av) return RUX_ERR_INVALID_PTR;
    long n = x->size;
    // A countoffset of 0 means there is no count field, so a count cannot sit at the very start of
    // the owner.
    if (owner && x->countoffset) n = load<int32_t>(static_cast<char *>(owner) + x->countoffset);
    if (n > x->size) n = x->size;  // a count field beyond the array never reads past it
    // A negative count reads as empty, and a null owner gives 0 elements, so the loop below never
    // reads through it.
    if (n < 0 || !owner) n = 0;
    long room = 0;
    if (!out_list(ac, av, n, &room)) {
        *ac = 0;
        return RUX_ERR_OUT_OF_MEMORY;
    }
    ElemType t = attr_elemtype(x->a.type);
    size_t es = attr_typesize(x->a.type);
    const char *base = static_cast<const char *>(owner) + x->offset;
    for (long i = 0; i < room; ++i) {
        if (es) elem_get(t, base + static_cast<size_t>(i) * es, *av + i);
        else atom_setlong(*av + i, 0);
    }
    *ac = room;
    return RUX_ERR_NONE;
}

t_rux_err attr_offset_array_default_set(void *owner, t_attr_offset_array *x, long ac, t_atom *av) {
    if (!x || !owner) return RUX_ERR_INVALID_PTR;
    if (!av || ac < 0) ac = 0;
    // Atoms beyond the array's capacity are dropped: six atoms for a size of 4 store the first
    // four.
    if (ac > x->size) ac = x->size;
    ElemType t = attr_elemtype(x->a.type);
    size_t es = attr_typesize(x->a.type);
    // An unknown type leaves both the elements and the count field as they were.
    if (!es) return RUX_ERR_NONE;
    char *base = static_cast<char *>(owner) + x->offset;
    for (long i = 0; i < ac; ++i) {
        char *p = base + static_cast<size_t>(i) * es;
        // Symbol arrays bypass elem_set so that an atom of another type is stored as the empty
        // symbol.
        if (t == ElemType::Symbol) store<t_symbol *>(p, av[i].a_type == A_SYM ? av[i].a_w.w_sym : sym_empty());
        else elem_set(t, p, av + i);
    }
    // With a count field the elements past `ac` keep their old contents, since the getter stops at
    // the count. Without one the getter reads all `size` elements, so the tail is cleared: 3
    // doubles set in an array of 8 zero bytes 24 to 63. Atom arrays without a count keep their
    // tail.
    if (x->countoffset) {
        store<int32_t>(static_cast<char *>(owner) + x->countoffset, static_cast<int32_t>(ac));
    } else if (t != ElemType::Atom) {
        // Numbers become zero, symbols and objects null.
        std::memset(base + static_cast<size_t>(ac) * es, 0, static_cast<size_t>(x->size - ac) * es);
    }
    return RUX_ERR_NONE;
}

}  // namespace rux
