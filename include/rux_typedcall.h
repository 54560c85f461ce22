/* Typed calls and atom conversions: building atom lists from plain values, text, binbufs,
 * attribute values or a format, sending them as typed messages (object_method_...) or to a
 * given method function (call_method_...), and reading atom lists back into plain values.
 *
 * Lists built for the caller follow one convention: with a non-zero *count and a non-null
 * *atoms the caller gives the room (the count is its capacity), otherwise the list is allocated
 * with sysmem_newptr and the caller frees it with sysmem_freeptr. A typed method is called
 * method(object, selector, count, atoms, result atom). */
#ifndef RUX_TYPEDCALL_H
#define RUX_TYPEDCALL_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_binbuf.h"

RUX_BEGIN_DECLS

/* Sending a typed message built from a source; each answers the call's result. */
RUX_API t_rux_err object_method_parse(t_object *x, t_symbol *s, const char *parsestr, t_atom *rv);
RUX_API t_rux_err object_method_binbuf(t_object *x, t_symbol *s, t_binbuf *b, t_atom *rv);
RUX_API t_rux_err object_method_attrval(t_object *x, t_symbol *s, t_symbol *attrname, t_object *src, t_atom *rv);
RUX_API t_rux_err object_method_objval(t_object *x, t_symbol *s, t_object *src, t_atom *rv);
RUX_API t_rux_err object_method_format(t_object *x, t_symbol *s, t_atom *rv, const char *fmt, ...);

/* One value; a null selector means "list" (for object_method_sym the symbol itself becomes the
 * selector and no atom is sent). */
RUX_API t_rux_err object_method_char(t_object *x, t_symbol *s, unsigned char v, t_atom *rv);
RUX_API t_rux_err object_method_long(t_object *x, t_symbol *s, t_atom_long v, t_atom *rv);
RUX_API t_rux_err object_method_float(t_object *x, t_symbol *s, float v, t_atom *rv);
RUX_API t_rux_err object_method_double(t_object *x, t_symbol *s, double v, t_atom *rv);
RUX_API t_rux_err object_method_sym(t_object *x, t_symbol *s, t_symbol *v, t_atom *rv);
RUX_API t_rux_err object_method_obj(t_object *x, t_symbol *s, t_object *v, t_atom *rv);

RUX_API t_rux_err object_method_char_array(t_object *x, t_symbol *s, long ac, const unsigned char *av, t_atom *rv);
RUX_API t_rux_err object_method_long_array(t_object *x, t_symbol *s, long ac, const t_atom_long *av, t_atom *rv);
RUX_API t_rux_err object_method_float_array(t_object *x, t_symbol *s, long ac, const float *av, t_atom *rv);
RUX_API t_rux_err object_method_double_array(t_object *x, t_symbol *s, long ac, const double *av, t_atom *rv);
RUX_API t_rux_err object_method_sym_array(t_object *x, t_symbol *s, long ac, t_symbol **av, t_atom *rv);
RUX_API t_rux_err object_method_obj_array(t_object *x, t_symbol *s, long ac, t_object **av, t_atom *rv);

/* Calling a given typed method function: its result, or -2 for a null method. */
RUX_API t_rux_err call_method_typed(t_method m, t_object *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
RUX_API t_rux_err call_method_parse(t_method m, t_object *x, t_symbol *s, const char *parsestr, t_atom *rv);
RUX_API t_rux_err call_method_binbuf(t_method m, t_object *x, t_symbol *s, t_binbuf *b, t_atom *rv);
RUX_API t_rux_err call_method_attrval(t_method m, t_object *x, t_symbol *s, t_symbol *attrname, t_object *src,
                                      t_atom *rv);
RUX_API t_rux_err call_method_objval(t_method m, t_object *x, t_symbol *s, t_object *src, t_atom *rv);
RUX_API t_rux_err call_method_format(t_method m, t_object *x, t_symbol *s, t_atom *rv, const char *fmt, ...);
RUX_API t_rux_err call_method_char(t_method m, t_object *x, t_symbol *s, unsigned char v, t_atom *rv);
RUX_API t_rux_err call_method_long(t_method m, t_object *x, t_symbol *s, t_atom_long v, t_atom *rv);
RUX_API t_rux_err call_method_float(t_method m, t_object *x, t_symbol *s, float v, t_atom *rv);
RUX_API t_rux_err call_method_double(t_method m, t_object *x, t_symbol *s, double v, t_atom *rv);
RUX_API t_rux_err call_method_sym(t_method m, t_object *x, t_symbol *s, t_symbol *v, t_atom *rv);
RUX_API t_rux_err call_method_obj(t_method m, t_object *x, t_symbol *s, t_object *v, t_atom *rv);
RUX_API t_rux_err call_method_char_array(t_method m, t_object *x, t_symbol *s, long ac, const unsigned char *av,
                                         t_atom *rv);
RUX_API t_rux_err call_method_long_array(t_method m, t_object *x, t_symbol *s, long ac, const t_atom_long *av,
                                         t_atom *rv);
RUX_API t_rux_err call_method_float_array(t_method m, t_object *x, t_symbol *s, long ac, const float *av,
                                          t_atom *rv);
RUX_API t_rux_err call_method_double_array(t_method m, t_object *x, t_symbol *s, long ac, const double *av,
                                           t_atom *rv);
RUX_API t_rux_err call_method_sym_array(t_method m, t_object *x, t_symbol *s, long ac, t_symbol **av, t_atom *rv);
RUX_API t_rux_err call_method_obj_array(t_method m, t_object *x, t_symbol *s, long ac, t_object **av, t_atom *rv);

/* Filling atom lists from the start: -1 when the capacity `ac` is smaller than `count` (the
 * list was cut short), else 0. */
RUX_API t_rux_err atom_setchar_array(long ac, t_atom *av, long count, const unsigned char *vals);
RUX_API t_rux_err atom_setlong_array(long ac, t_atom *av, long count, const t_atom_long *vals);
RUX_API t_rux_err atom_setfloat_array(long ac, t_atom *av, long count, const float *vals);
RUX_API t_rux_err atom_setdouble_array(long ac, t_atom *av, long count, const double *vals);
RUX_API t_rux_err atom_setsym_array(long ac, t_atom *av, long count, t_symbol **vals);
RUX_API t_rux_err atom_setobj_array(long ac, t_atom *av, long count, t_object **vals);
RUX_API t_rux_err atom_setatom_array(long ac, t_atom *av, long count, const t_atom *vals);

RUX_API t_rux_err atom_setparse(long *ac, t_atom **av, const char *parsestr);
RUX_API t_rux_err atom_setbinbuf(long *ac, t_atom **av, t_binbuf *b);
RUX_API t_rux_err atom_setattrval(long *ac, t_atom **av, t_symbol *attrname, t_object *obj);
RUX_API t_rux_err atom_setobjval(long *ac, t_atom **av, t_object *obj);
/* Letters: c l (long), d f (double), s (symbol), z (text), o (object), a (atom pointer),
 * b (binbuf), p (text to parse), v (object's value), @ (attribute name, object); upper case
 * A C L F D S O Z take a count and an array. Other characters are skipped. */
RUX_API t_rux_err atom_setformat(long *ac, t_atom **av, const char *fmt, ...);

/* Reading atom lists: -1 when the capacity is smaller than the count, else 0. */
RUX_API t_rux_err atom_getchar_array(long ac, const t_atom *av, long count, unsigned char *vals);
RUX_API t_rux_err atom_getlong_array(long ac, const t_atom *av, long count, t_atom_long *vals);
RUX_API t_rux_err atom_getfloat_array(long ac, const t_atom *av, long count, float *vals);
RUX_API t_rux_err atom_getdouble_array(long ac, const t_atom *av, long count, double *vals);
RUX_API t_rux_err atom_getsym_array(long ac, const t_atom *av, long count, t_symbol **vals);
RUX_API t_rux_err atom_getobj_array(long ac, const t_atom *av, long count, t_object **vals);
RUX_API t_rux_err atom_getatom_array(long ac, const t_atom *av, long count, t_atom *vals);
/* Lower-case letters a c d f l o s z take one destination pointer each; upper case A C D F L O
 * S Z a count and an array. */
RUX_API t_rux_err atom_getformat(long ac, const t_atom *av, const char *fmt, ...);

RUX_END_DECLS

#endif
