// Element types of the library's attributes and the conversions between elements and atoms.
#include <cstdint>
#include <cstring>

#include "pxm_atom.h"
#include "pxm_attr_class.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

// Finds the type by comparing symbol pointers, which works because gensym gives one symbol per
// name. The table is filled on the first call and kept. A null symbol or a name outside the table
// gives Elem::Unknown, for which elem_size answers 0.
Elem elem_of(t_symbol *type) {
    struct Name {
        t_symbol *sym;
        Elem elem;
    };
    static const Name names[] = {
        {gensym("char"), Elem::Char},       {gensym("long"), Elem::Long},     {gensym("float32"), Elem::Float32},
        {gensym("float64"), Elem::Float64}, {gensym("symbol"), Elem::Symbol}, {gensym("pointer"), Elem::Pointer},
        {gensym("object"), Elem::Object},   {gensym("atom"), Elem::Atom},
    };
    for (const Name &n : names)
        if (n.sym == type) return n.elem;
    return Elem::Unknown;
}

size_t elem_size(Elem e) {
    switch (e) {
    case Elem::Char: return 1;
    // A "long" element is an int32_t, 4 bytes whatever the size of the platform's C long, so the
    // field behind it has to be 32 bits wide too.
    case Elem::Long: return sizeof(int32_t);
    case Elem::Float32: return sizeof(float);
    case Elem::Float64: return sizeof(double);
    case Elem::Atom: return sizeof(t_atom);
    case Elem::Symbol:
    case Elem::Pointer:
    case Elem::Object: return sizeof(void *);
    default: return 0;
    }
}

size_t elem_size_checked(t_symbol *type) {
    const size_t n = elem_size(elem_of(type));
    if (!n) post("pxm.attribute: unknown type");
    return n;
}

void elem_get(Elem e, const void *p, t_atom *out) {
    switch (e) {
    // The byte is read as unsigned: 0xFF gives 255, not -1.
    case Elem::Char: pxm_atom_setlong(out, *static_cast<const unsigned char *>(p)); break;
    case Elem::Long: {
        int32_t v;
        // The copy through a local lets p stand at any byte address; a direct load would need an
        // aligned one.
        std::memcpy(&v, p, sizeof v);
        pxm_atom_setlong(out, v);
        break;
    }
    case Elem::Float32: {
        float v;
        std::memcpy(&v, p, sizeof v);
        pxm_atom_setfloat(out, v);
        break;
    }
    case Elem::Float64: {
        double v;
        std::memcpy(&v, p, sizeof v);
        pxm_atom_setfloat(out, v);
        break;
    }
    case Elem::Symbol: {
        t_symbol *v;
        std::memcpy(&v, p, sizeof v);
        pxm_atom_setsym(out, v);
        break;
    }
    case Elem::Pointer:
    case Elem::Object: {
        void *v;
        std::memcpy(&v, p, sizeof v);
        pxm_atom_setobj(out, v);
        break;
    }
    case Elem::Atom: std::memcpy(out, p, sizeof(t_atom)); break;
    // An unknown type still fills the atom, so the caller doesn't read an uninitialised one.
    default: pxm_atom_setlong(out, 0); break;
    }
}

void elem_set(Elem e, void *p, const t_atom *in) {
    switch (e) {
    // Keeps the low byte and doesn't clamp: 256 is stored as 0 and -1 as 255. A clip filter on the
    // set path is what limits the range beforehand.
    case Elem::Char: *static_cast<unsigned char *>(p) = static_cast<unsigned char>(pxm_atom_getlong(in) & 0xff); break;
    case Elem::Long: {
        const int32_t v = pxm_atom_getlong(in);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case Elem::Float32: {
        const float v = pxm_atom_getfloat(in);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case Elem::Float64: {
        const double v = pxm_atom_getfloat(in);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case Elem::Symbol: {
        t_symbol *v = pxm_atom_getsym(in);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case Elem::Pointer:
    case Elem::Object: {
        // Just the pointer is stored; no reference is taken here, so the element doesn't keep the
        // object alive.
        void *v = pxm_atom_getobj(in);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case Elem::Atom: std::memcpy(p, in, sizeof(t_atom)); break;
    // An unknown type leaves the element's bytes as they were.
    default: break;
    }
}

}  // namespace pxm
