/* Atoms: setting and reading them with their conversions, argument fetchers, type tests, the
 * conventions for atom lists handed to a callee, the text forms of atoms and lists, reading
 * atoms from text, placeholder replacement and the evaluation of atom lists as messages. */
#ifndef RUX_ATOM_H
#define RUX_ATOM_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Setters: 0, or -2 (and nothing written) for a null atom. */
RUX_API t_rux_err atom_setlong(t_atom *a, t_atom_long b);
RUX_API t_rux_err atom_setfloat(t_atom *a, double b);
RUX_API t_rux_err atom_setsym(t_atom *a, t_symbol *b);
RUX_API t_rux_err atom_setobj(t_atom *a, void *b);

/* Getters. atom_getlong and atom_getfloat convert between numbers and read a symbol's name as a
 * number ("%s: bad number" and 0 when it holds none); they need an atom. The others answer a
 * neutral value for a null atom or another type. */
RUX_API t_atom_long atom_getlong(const t_atom *a);
RUX_API t_atom_float atom_getfloat(const t_atom *a);
RUX_API t_symbol *atom_getsym(const t_atom *a);
RUX_API void *atom_getobj(const t_atom *a);
/* A colour component 0..255 from a long, or from a float taken as 0..1. */
RUX_API long atom_getcharfix(const t_atom *a);
RUX_API long atom_gettype(const t_atom *a);

/* The atom at `idx` of a list, converted: 0, or -1 (and `c` untouched) when out of range. */
RUX_API t_rux_err atom_arg_getlong(t_atom_long *c, long idx, long ac, const t_atom *av);
RUX_API t_rux_err atom_arg_getfloat(float *c, long idx, long ac, const t_atom *av);
RUX_API t_rux_err atom_arg_getdouble(double *c, long idx, long ac, const t_atom *av);
RUX_API t_rux_err atom_arg_getsym(t_symbol **c, long idx, long ac, const t_atom *av);

/* Non-zero when the atom holds an object of the class "string", "atomarray" or "dictionary". */
RUX_API long atomisstring(const t_atom *a);
RUX_API long atomisatomarray(const t_atom *a);
RUX_API long atomisdictionary(const t_atom *a);

/* Lists handed to a callee: when both *ac and *av are set the caller gave the room; otherwise
 * the callee allocates with sysmem_newptr and the caller frees with sysmem_freeptr. */
RUX_API t_rux_err atom_alloc(long *ac, t_atom **av, char *alloc);
RUX_API t_rux_err atom_alloc_array(long minsize, long *ac, t_atom **av, char *alloc);
RUX_API t_rux_err atoms_copyout(long *ac, t_atom **av, long n, const t_atom *src);
/* A block of `needed` atoms when the local array is too small, else the local array itself;
 * atom_dynamic_end frees what atom_dynamic_start allocated. */
RUX_API t_atom *atom_dynamic_start(const t_atom *local_array, long local_count, long needed);
RUX_API void atom_dynamic_end(const t_atom *local_array, t_atom *list);

/* The text of one atom, in a buffer of the calling thread that the next call overwrites. */
RUX_API char *atom_string(const t_atom *a);
/* A list as one line of text, separators left out. The text buffer must hold every atom. */
RUX_API void atoms_totext(char *text, short ac, const t_atom *av);
/* Reads the atoms of a text; the list must have room for every atom of the text. */
RUX_API void atoms_fromtext(const char *text, short *ac, t_atom *av);
/* A list as text with the quoting that reads back. With *text null or *textsize 0 the text is
 * allocated (the caller frees it with sysmem_freeptr); otherwise it is cut to *textsize - 1. */
enum {
    ATOM_TEXT_UNQUOTED = 0x2,    /* symbols as they are */
    ATOM_TEXT_QUOTE = 0x4,       /* symbols quoted and escaped even with ATOM_TEXT_UNQUOTED */
    ATOM_TEXT_COMMASEP = 0x8,    /* atoms separated by ", " */
    ATOM_TEXT_FULLFLOAT = 0x10,  /* floats keep their trailing zeros */
    ATOM_TEXT_PRECISE = 0x20,    /* floats with every digit needed to read back the same value */
    ATOM_TEXT_TWODECIMALS = 0x40 /* floats with two decimals */
};
RUX_API t_rux_err atom_gettext(long ac, const t_atom *av, long *textsize, char **text, long flags);

/* Replaces a placeholder made of `marker` and a digit N by argument N of `argv`; 1 when the atom
 * was replaced. */
RUX_API long atom_replacepoundarg(t_atom *a, long argc, const t_atom *argv, char marker, long keep, long keepstring);

/* Evaluates a list of atoms as messages; answers the result of the last message delivered.
 * argv[0] is the instance atom, argv[1..argc-1] are $1, $2 and so on. */
RUX_API void *atoms_eval(const t_atom *av, long ac, long argc, const t_atom *argv, t_object *receiver);
/* The dollar symbol with its leading argument digit replaced by that argument's text, or null. */
RUX_API t_symbol *dollarsym_expand(t_symbol *s, long argc, const t_atom *argv);

RUX_END_DECLS

#endif
