// Typed messages built from plain values or other sources, sent to an object by selector
// (object_method_...) or to a given method function (call_method_...).
#include <cstdarg>

#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "kernel/objects/object_internal.h"
#include "typedcall_internal.h"

namespace rux {

namespace {

constexpr long kStackAtoms = 2048;

t_symbol *sym_list() {
    static t_symbol *const s = gensym("list");
    return s;
}

// Sends one atom: the method is found by typed dispatch and called with the one atom.
t_rux_err send_one(t_object *x, t_symbol *s, t_atom &a, t_atom *rv) {
    // A null selector sends the value as a "list" message.
    if (!s) s = sym_list();
    t_messlist *m = typedmess_find(x, s, 0);
    return object_method_typedfun(x, m, s, 1, &a, rv);
}

// An array as atoms: on the stack up to 2048 values, else in a list of exactly `ac` atoms.
template <typename T, typename F, typename Send>
t_rux_err send_array(long ac, const T *vals, F make, Send send) {
    // A negative count or a null array is not refused: the message goes out with no arguments.
    if (ac < 0 || !vals) ac = 0;
    t_atom local[kStackAtoms];
    t_atom *list = ac > kStackAtoms ? reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(ac) * sizeof(t_atom)))
                                    : local;
    // Only the allocated list can be null; in that case nothing is sent.
    if (!list) return RUX_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < ac; ++i) make(list + i, vals[i]);
    // The atoms live only until send returns, so a receiver that wants to keep them has to copy
    // them.
    t_rux_err r = send(ac, list);
    if (list != local) sysmem_freeptr(list);
    return r;
}

// These makers are shared by the single-value and the array functions, so a value becomes the same
// atom either way.
void make_char(t_atom *a, unsigned char v) { atom_setlong(a, v); }
void make_long(t_atom *a, t_atom_long v) { atom_setlong(a, v); }
void make_float(t_atom *a, float v) { atom_setfloat(a, v); }
// Doubles are narrowed to float, as in atom_setdouble_array.
void make_double(t_atom *a, double v) { atom_setfloat(a, static_cast<float>(v)); }
void make_sym(t_atom *a, t_symbol *v) { atom_setsym(a, v); }
void make_obj(t_atom *a, t_object *v) { atom_setobj(a, v); }

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// Built starts with count 0 and a null pointer, so atom_setparse allocates the list, and the
// destructor frees it after the call has produced its result. The conversion's own error is not
// passed on: a failure leaves the list empty and the message is sent without arguments.
RUX_API t_rux_err object_method_parse(t_object *x, t_symbol *s, const char *parsestr, t_atom *rv) {
    Built b;
    atom_setparse(&b.ac, &b.av, parsestr);
    return object_method_typed(x, s, b.ac, b.av, rv);
}

// An invalid or empty binbuf gives an empty list, and the message is still sent. The value
// returned is that of the sending, not of the conversion.
RUX_API t_rux_err object_method_binbuf(t_object *x, t_symbol *s, t_binbuf *bb, t_atom *rv) {
    Built b;
    atom_setbinbuf(&b.ac, &b.av, bb);
    return object_method_typed(x, s, b.ac, b.av, rv);
}

// Two objects take part: src is the one whose attribute is read, x the one that receives the
// value.
RUX_API t_rux_err object_method_attrval(t_object *x, t_symbol *s, t_symbol *attrname, t_object *src, t_atom *rv) {
    Built b;
    atom_setattrval(&b.ac, &b.av, attrname, src);
    return object_method_typed(x, s, b.ac, b.av, rv);
}

// The arguments are whatever src stores through its "getvalueof" method. Built releases that list
// with sysmem_freeptr, so the method has to allocate it with the matching sysmem function.
RUX_API t_rux_err object_method_objval(t_object *x, t_symbol *s, t_object *src, t_atom *rv) {
    Built b;
    atom_setobjval(&b.ac, &b.av, src);
    return object_method_typed(x, s, b.ac, b.av, rv);
}

// Here rv stands before the format, unlike in the neighbouring functions, because the variable
// arguments must follow fmt. The list is limited to the 2048 atoms of atom_setformat_va's work
// array.
RUX_API t_rux_err object_method_format(t_object *x, t_symbol *s, t_atom *rv, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return object_method_typed(x, s, b.ac, b.av, rv);
}

// This and the other single-value functions keep their atom on the stack and go through send_one,
// so no list is allocated.
RUX_API t_rux_err object_method_char(t_object *x, t_symbol *s, unsigned char v, t_atom *rv) {
    t_atom a;
    make_char(&a, v);
    return send_one(x, s, a, rv);
}

RUX_API t_rux_err object_method_long(t_object *x, t_symbol *s, t_atom_long v, t_atom *rv) {
    t_atom a;
    make_long(&a, v);
    return send_one(x, s, a, rv);
}

RUX_API t_rux_err object_method_float(t_object *x, t_symbol *s, float v, t_atom *rv) {
    t_atom a;
    make_float(&a, v);
    return send_one(x, s, a, rv);
}

RUX_API t_rux_err object_method_double(t_object *x, t_symbol *s, double v, t_atom *rv) {
    t_atom a;
    make_double(&a, v);
    return send_one(x, s, a, rv);
}

RUX_API t_rux_err object_method_sym(t_object *x, t_symbol *s, t_symbol *v, t_atom *rv) {
    // The exception among the single-value functions: with a null selector the others send "list"
    // with the value, while this one uses v as the selector. A v of "bang" calls the bang method
    // with no atoms.
    if (!s) {
        // The symbol itself is the message.
        t_messlist *m = typedmess_findmethod(x, v, 0);
        return object_method_typedfun(x, m, v, 0, nullptr, rv);
    }
    t_atom a;
    make_sym(&a, v);
    return send_one(x, s, a, rv);
}

RUX_API t_rux_err object_method_obj(t_object *x, t_symbol *s, t_object *v, t_atom *rv) {
    t_atom a;
    make_obj(&a, v);
    return send_one(x, s, a, rv);
}

// Defines one exported function per element type. The lambda may capture by reference because
// send_array calls it before returning. The selector goes to object_method_typed as given; the
// replacement of null by "list" belongs to send_one and does not happen here.
#define RUX_OBJECT_METHOD_ARRAY(NAME, T, MAKE)                                                                  \
    RUX_API t_rux_err NAME(t_object *x, t_symbol *s, long ac, T av, t_atom *rv) {                              \
        return send_array(ac, av, MAKE, [&](long n, t_atom *list) { return object_method_typed(x, s, n, list, rv); }); \
    }

// The element type must match its maker, since send_array passes each vals[i] straight to it.
RUX_OBJECT_METHOD_ARRAY(object_method_char_array, const unsigned char *, make_char)
RUX_OBJECT_METHOD_ARRAY(object_method_long_array, const t_atom_long *, make_long)
RUX_OBJECT_METHOD_ARRAY(object_method_float_array, const float *, make_float)
RUX_OBJECT_METHOD_ARRAY(object_method_double_array, const double *, make_double)
RUX_OBJECT_METHOD_ARRAY(object_method_sym_array, t_symbol **, make_sym)
RUX_OBJECT_METHOD_ARRAY(object_method_obj_array, t_object **, make_obj)

RUX_API t_rux_err call_method_typed(t_method m, t_object *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    // The function pointer is checked only here, so the variants below build their argument list
    // before a null one is refused.
    if (!m) return RUX_ERR_INVALID_PTR;
    ac = atoms_count(ac, av);
    // The function is called directly, with no lookup by selector; s is merely passed along. It
    // must accept x, s, ac, av and rv in this order and return its error code in the pointer-sized
    // result.
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(m(x, s, ac, av, rv)));
}

// Builds its list as object_method_parse does, so text without atoms still leads to a call, with
// count 0.
RUX_API t_rux_err call_method_parse(t_method m, t_object *x, t_symbol *s, const char *parsestr, t_atom *rv) {
    Built b;
    atom_setparse(&b.ac, &b.av, parsestr);
    return call_method_typed(m, x, s, b.ac, b.av, rv);
}

RUX_API t_rux_err call_method_binbuf(t_method m, t_object *x, t_symbol *s, t_binbuf *bb, t_atom *rv) {
    Built b;
    atom_setbinbuf(&b.ac, &b.av, bb);
    return call_method_typed(m, x, s, b.ac, b.av, rv);
}

// The attribute is read from src, while x is only handed to the function as its first argument.
RUX_API t_rux_err call_method_attrval(t_method m, t_object *x, t_symbol *s, t_symbol *attrname, t_object *src,
                                      t_atom *rv) {
    Built b;
    atom_setattrval(&b.ac, &b.av, attrname, src);
    return call_method_typed(m, x, s, b.ac, b.av, rv);
}

// The list from src is released when b goes out of scope, after the function has returned, so the
// function must not keep a pointer into it.
RUX_API t_rux_err call_method_objval(t_method m, t_object *x, t_symbol *s, t_object *src, t_atom *rv) {
    Built b;
    atom_setobjval(&b.ac, &b.av, src);
    return call_method_typed(m, x, s, b.ac, b.av, rv);
}

// As in object_method_format, rv comes ahead of fmt so that the variable arguments can follow it.
RUX_API t_rux_err call_method_format(t_method m, t_object *x, t_symbol *s, t_atom *rv, const char *fmt, ...) {
    Built b;
    va_list ap;
    va_start(ap, fmt);
    atom_setformat_va(&b.ac, &b.av, fmt, ap);
    va_end(ap);
    return call_method_typed(m, x, s, b.ac, b.av, rv);
}

// The single atom lives in this function's frame and is gone once the call returns. Unlike
// send_one, this path leaves a null s as it is.
#define RUX_CALL_METHOD_ONE(NAME, T, MAKE)                                              \
    RUX_API t_rux_err NAME(t_method m, t_object *x, t_symbol *s, T v, t_atom *rv) {    \
        t_atom a;                                                                       \
        MAKE(&a, v);                                                                    \
        return call_method_typed(m, x, s, 1, &a, rv);                                   \
    }

// call_method_sym has no special case for a null selector, unlike object_method_sym: v is always
// sent as the one argument.
RUX_CALL_METHOD_ONE(call_method_char, unsigned char, make_char)
RUX_CALL_METHOD_ONE(call_method_long, t_atom_long, make_long)
RUX_CALL_METHOD_ONE(call_method_float, float, make_float)
RUX_CALL_METHOD_ONE(call_method_double, double, make_double)
RUX_CALL_METHOD_ONE(call_method_sym, t_symbol *, make_sym)
RUX_CALL_METHOD_ONE(call_method_obj, t_object *, make_obj)

#define RUX_CALL_METHOD_ARRAY(NAME, T, MAKE)                                                                   \
    RUX_API t_rux_err NAME(t_method m, t_object *x, t_symbol *s, long ac, T av, t_atom *rv) {                 \
        return send_array(ac, av, MAKE, [&](long n, t_atom *list) { return call_method_typed(m, x, s, n, list, rv); }); \
    }

RUX_CALL_METHOD_ARRAY(call_method_char_array, const unsigned char *, make_char)
RUX_CALL_METHOD_ARRAY(call_method_long_array, const t_atom_long *, make_long)
RUX_CALL_METHOD_ARRAY(call_method_float_array, const float *, make_float)
RUX_CALL_METHOD_ARRAY(call_method_double_array, const double *, make_double)
RUX_CALL_METHOD_ARRAY(call_method_sym_array, t_symbol **, make_sym)
RUX_CALL_METHOD_ARRAY(call_method_obj_array, t_object **, make_obj)

}  // extern "C"
