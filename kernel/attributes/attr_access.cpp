// Typed attribute access: one value or an array read and written by name, attributes set from
// text, binbufs, other objects or a format, and attributes or objects made with such values.
#include <cstdarg>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "kernel/text/atom_internal.h"
#include "attr.h"
#include "kernel/messages/typedcall_internal.h"

namespace rux {

namespace {

// The largest list that set_array builds on the stack. The test there is "greater than", so 256
// values still use the local buffer and 257 take a heap block.
constexpr long kLocalAtoms = 256;

// The first atom of the value, read into a one-atom buffer; false when there is none.
bool get_first(void *x, t_symbol *s, t_atom *a) {
    // Hands the getter the caller's atom as a list with room for one. On success the answer is in
    // *a, whichever list the getter used, so the typed getters below convert a single atom and
    // free nothing.
    if (!x || !s) return false;
    long ac = 1;
    t_atom *av = a;
    // A getter may report success without writing. ac is then still 1 and the answer is true, so
    // the atom must already hold a defined type instead of leftover stack contents.
    a->a_type = A_NOTHING;
    a->a_w.w_long = 0;
    if (object_attr_getvalueof(x, s, &ac, &av) != RUX_ERR_NONE || ac < 1) return false;
    if (av != a) {
        // A getter that ignored the caller's room: take its first atom and free its list.
        *a = av[0];
        sysmem_freeptr(av);
    }
    return true;
}

// Common tail of the single-value setters: the atom goes to the setter as a list of one. It lives
// on the calling setter's stack, so its address is good for the length of this call and no longer.
t_rux_err set_one(void *x, t_symbol *s, t_atom &a) {
    if (!x || !s) return RUX_ERR_GENERIC;
    return object_attr_setvalueof(x, s, 1, &a);
}

// Reads the whole value and converts the first `max` atoms; answers the full count.
template <typename T, typename Conv> long get_array(void *x, t_symbol *s, long max, T *vals, Conv conv) {
    // A null argument, a failed read and a missing list all give 0, which a caller cannot tell
    // from an attribute that holds no atoms.
    if (!x || !s || !vals) return 0;
    Built b;
    if (object_attr_getvalueof(x, s, &b.ac, &b.av) != RUX_ERR_NONE || !b.av) return 0;
    conv(b.ac, b.av, max, vals);
    // This count can exceed max. With 10 atoms in the value and max 4, conv is told to stop at 4
    // but the answer is 10, so a caller must clamp it before using it to index vals.
    return b.ac;
}

// Builds the atoms (in a 256-atom buffer, or a larger block for more values) and sets them.
template <typename T, typename Make> t_rux_err set_array(void *x, t_symbol *s, long count, const T *vals, Make make) {
    if (!x || !s || !vals) return RUX_ERR_GENERIC;
    // A negative count becomes an empty list, which is still sent to the setter. Doing this first
    // also keeps the size computed for the block from wrapping when cast to t_ptr_size.
    if (count < 0) count = 0;
    t_atom local[kLocalAtoms];
    t_atom *list = count > kLocalAtoms
                       ? reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(count) * sizeof(t_atom)))
                       : local;
    if (!list) return RUX_ERR_OUT_OF_MEMORY;
    // The first count is the room in list and the second the number of values. They are equal
    // because list was sized for exactly this many.
    make(count, list, count, vals);
    t_rux_err r = object_attr_setvalueof(x, s, count, list);
    // The list is gone once this function returns, in both the stack and the heap case, so a
    // setter that wants the values later has to copy them during the call.
    if (list != local) sysmem_freeptr(list);
    return r;
}

// Makes an attribute with the default accessors and then stores its first value. All the
// attribute_new_ variants below end here and differ in how they build the atoms.
t_object *attribute_with(const char *name, t_symbol *type, long flags, long ac, t_atom *av) {
    t_object *attr = attribute_new(name, type, flags, nullptr, nullptr);
    if (!attr) return nullptr;
    t_atom empty;
    // attribute_new clears its one element, which for a symbol is a null pointer. With no atoms
    // given, one empty symbol is passed so that the setter has a real symbol to store. Changing av
    // here affects the local parameter, not the caller's list.
    if (type == gensym("symbol") && ac == 0) {
        atom_setsym(&empty, sym_empty());
        ac = 1;
        av = &empty;
    }
    // Calls the set path directly, with no owner, since the value lives in the attribute itself.
    // The result is not looked at: the attribute is returned even when its setter refuses the
    // value.
    attr_set_path(reinterpret_cast<t_attr *>(attr), nullptr, ac, av);
    return attr;
}

// Swaps the first two arguments: the public functions take the namespace before the class name,
// object_new_fromatoms the other way round. Both are t_symbol pointers, so the compiler would not
// notice a mix-up.
void *object_with(t_symbol *name_space, t_symbol *classname, long ac, t_atom *av) {
    return object_new_fromatoms(classname, name_space, ac, av, 0);
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// A failed read answers 0, the same as a stored 0. Callers that must tell them apart need
// object_attr_getvalueof and its error code.
RUX_API t_atom_long object_attr_getlong(void *x, t_symbol *s) {
    t_atom a;
    return get_first(x, s, &a) ? atom_getlong(&a) : 0;
}

RUX_API t_atom_float object_attr_getfloat(void *x, t_symbol *s) {
    t_atom a;
    return get_first(x, s, &a) ? atom_getfloat(&a) : 0.0f;
}

RUX_API t_symbol *object_attr_getsym(void *x, t_symbol *s) {
    t_atom a;
    return get_first(x, s, &a) ? atom_getsym(&a) : nullptr;
}

// Keeps the low byte: a value of 300 (0x12C) comes back as 0x2C, which is 44.
RUX_API char object_attr_getchar(void *x, t_symbol *s) {
    t_atom a;
    return get_first(x, s, &a) ? static_cast<char>(atom_getlong(&a) & 0xFF) : 0;
}

RUX_API t_object *object_attr_getobj(void *x, t_symbol *s) {
    t_atom a;
    return get_first(x, s, &a) ? static_cast<t_object *>(atom_getobj(&a)) : nullptr;
}

RUX_API t_rux_err object_attr_setlong(void *x, t_symbol *s, t_atom_long c) {
    t_atom a;
    atom_setlong(&a, c);
    return set_one(x, s, a);
}

RUX_API t_rux_err object_attr_setfloat(void *x, t_symbol *s, t_atom_float c) {
    t_atom a;
    atom_setfloat(&a, c);
    return set_one(x, s, a);
}

RUX_API t_rux_err object_attr_setsym(void *x, t_symbol *s, t_symbol *c) {
    t_atom a;
    atom_setsym(&a, c);
    return set_one(x, s, a);
}

// The cast to signed char makes the stored number independent of whether plain char is signed on
// the platform: byte 0xFF goes in as -1, not 255. object_attr_getchar masks with 0xFF and so gives
// the same byte back.
RUX_API t_rux_err object_attr_setchar(void *x, t_symbol *s, char c) {
    t_atom a;
    atom_setlong(&a, static_cast<signed char>(c));
    return set_one(x, s, a);
}

RUX_API t_rux_err object_attr_setobj(void *x, t_symbol *s, t_object *o) {
    t_atom a;
    atom_setobj(&a, o);
    return set_one(x, s, a);
}

// max is the room in vals, in elements. The answer is the attribute's own atom count, as get_array
// explains, and the same holds for the four variants that follow.
RUX_API long object_attr_getlong_array(void *x, t_symbol *s, long max, t_atom_long *vals) {
    return get_array(x, s, max, vals, atom_getlong_array);
}

RUX_API long object_attr_getchar_array(void *x, t_symbol *s, long max, unsigned char *vals) {
    return get_array(x, s, max, vals, atom_getchar_array);
}

RUX_API long object_attr_getfloat_array(void *x, t_symbol *s, long max, float *vals) {
    return get_array(x, s, max, vals, atom_getfloat_array);
}

RUX_API long object_attr_getdouble_array(void *x, t_symbol *s, long max, double *vals) {
    return get_array(x, s, max, vals, atom_getdouble_array);
}

RUX_API long object_attr_getsym_array(void *x, t_symbol *s, long max, t_symbol **vals) {
    return get_array(x, s, max, vals, atom_getsym_array);
}

RUX_API t_rux_err object_attr_setlong_array(void *x, t_symbol *s, long count, const t_atom_long *vals) {
    return set_array(x, s, count, vals, atom_setlong_array);
}

RUX_API t_rux_err object_attr_setchar_array(void *x, t_symbol *s, long count, const unsigned char *vals) {
    return set_array(x, s, count, vals, atom_setchar_array);
}

RUX_API t_rux_err object_attr_setfloat_array(void *x, t_symbol *s, long count, const float *vals) {
    return set_array(x, s, count, vals, atom_setfloat_array);
}

RUX_API t_rux_err object_attr_setdouble_array(void *x, t_symbol *s, long count, const double *vals) {
    return set_array(x, s, count, vals, atom_setdouble_array);
}

// vals reaches the callback as a pointer to const elements, because set_array takes its values as
// const. The lambda exists to cast that const away for atom_setsym_array; passing the function
// directly, as the other setters do, would not compile.
RUX_API t_rux_err object_attr_setsym_array(void *x, t_symbol *s, long count, t_symbol **vals) {
    return set_array(x, s, count, vals, [](long ac, t_atom *av, long n, t_symbol *const *v) {
        return atom_setsym_array(ac, av, n, const_cast<t_symbol **>(v));
    });
}

// The text is first turned into a complete atom list held by b, then set in one call, so the
// setter sees the whole value at once. The other setters built on Built work the same way.
RUX_API t_rux_err object_attr_setparse(void *x, t_symbol *s, const char *parsestr) {
    Built b;
    atom_setparse(&b.ac, &b.av, parsestr);
    return object_attr_setvalueof(x, s, b.ac, b.av);
}

RUX_API t_rux_err object_attr_setbinbuf(void *x, t_symbol *s, t_binbuf *bb) {
    Built b;
    atom_setbinbuf(&b.ac, &b.av, bb);
    return object_attr_setvalueof(x, s, b.ac, b.av);
}

// Two attributes are involved: s is the one written in x, attrname the one read from src.
RUX_API t_rux_err object_attr_setattrval(void *x, t_symbol *s, t_symbol *attrname, void *src) {
    Built b;
    atom_setattrval(&b.ac, &b.av, attrname, static_cast<t_object *>(src));
    return object_attr_setvalueof(x, s, b.ac, b.av);
}

RUX_API t_rux_err object_attr_setobjval(void *x, t_symbol *s, void *src) {
    Built b;
    atom_setobjval(&b.ac, &b.av, static_cast<t_object *>(src));
    return object_attr_setvalueof(x, s, b.ac, b.av);
}

// The variable arguments are consumed before va_end, and b holds the finished atoms from then on,
// so the setter runs without depending on the argument list.
RUX_API t_rux_err object_attr_setformat(void *x, t_symbol *s, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return object_attr_setvalueof(x, s, b.ac, b.av);
}

// The atoms stay the caller's: they are passed on to the setter and not freed here.
RUX_API t_object *attribute_new_atoms(const char *name, t_symbol *type, long flags, long ac, t_atom *av) {
    return attribute_with(name, type, flags, ac, av);
}

RUX_API t_object *attribute_new_parse(const char *name, t_symbol *type, long flags, const char *parsestr) {
    Built b;
    atom_setparse(&b.ac, &b.av, parsestr);
    return attribute_with(name, type, flags, b.ac, b.av);
}

RUX_API t_object *attribute_new_binbuf(const char *name, t_symbol *type, long flags, t_binbuf *bb) {
    Built b;
    atom_setbinbuf(&b.ac, &b.av, bb);
    return attribute_with(name, type, flags, b.ac, b.av);
}

RUX_API t_object *attribute_new_attrval(const char *name, t_symbol *type, long flags, t_symbol *attrname,
                                        void *src) {
    Built b;
    atom_setattrval(&b.ac, &b.av, attrname, static_cast<t_object *>(src));
    return attribute_with(name, type, flags, b.ac, b.av);
}

RUX_API t_object *attribute_new_objval(const char *name, t_symbol *type, long flags, void *src) {
    Built b;
    atom_setobjval(&b.ac, &b.av, static_cast<t_object *>(src));
    return attribute_with(name, type, flags, b.ac, b.av);
}

RUX_API t_object *attribute_new_format(const char *name, t_symbol *type, long flags, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return attribute_with(name, type, flags, b.ac, b.av);
}

// Here the built atoms are the new object's creation arguments, not an attribute value. The four
// variants after this one differ in the source of those atoms.
RUX_API void *object_new_parse(t_symbol *name_space, t_symbol *classname, const char *parsestr) {
    Built b;
    atom_setparse(&b.ac, &b.av, parsestr);
    return object_with(name_space, classname, b.ac, b.av);
}

RUX_API void *object_new_binbuf(t_symbol *name_space, t_symbol *classname, t_binbuf *bb) {
    Built b;
    atom_setbinbuf(&b.ac, &b.av, bb);
    return object_with(name_space, classname, b.ac, b.av);
}

RUX_API void *object_new_attrval(t_symbol *name_space, t_symbol *classname, t_symbol *attrname, void *src) {
    Built b;
    atom_setattrval(&b.ac, &b.av, attrname, static_cast<t_object *>(src));
    return object_with(name_space, classname, b.ac, b.av);
}

RUX_API void *object_new_objval(t_symbol *name_space, t_symbol *classname, void *src) {
    Built b;
    atom_setobjval(&b.ac, &b.av, static_cast<t_object *>(src));
    return object_with(name_space, classname, b.ac, b.av);
}

RUX_API void *object_new_format(t_symbol *name_space, t_symbol *classname, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return object_with(name_space, classname, b.ac, b.av);
}

}  // extern "C"
