/* Atom buffers: a counted list of atoms in one memory block, as object boxes keep the words
 * typed into them. Functions that change the size make a new block, store it through the
 * caller's pointer and free the old one. */
#ifndef RUX_ATOMBUF_H
#define RUX_ATOMBUF_H

#include "rux_types.h"
#include "rux_sysmem.h"

RUX_BEGIN_DECLS

typedef struct t_atombuf {
    int32_t a_argc;
    t_atom a_argv[1]; /* a_argc atoms */
} t_atombuf;

RUX_API t_atombuf *atombuf_new(long argc, const t_atom *argv);
RUX_API short atombuf_count(t_atombuf *x);
RUX_API void atombuf_free(t_atombuf *x);

/* Replaces the buffer with the atoms read from the text (at most 4,096). */
RUX_API t_rux_err atombuf_text(t_atombuf **x, char **text, long size);
/* Writes the atoms as binbuf text into the handle (no terminating zero); 0, or 1 when there is
 * no handle or it cannot grow. */
RUX_API t_rux_err atombuf_totext(t_atombuf *x, t_handle text, long *size);
/* Evaluates the atoms as messages; "$1" is the first of the given arguments. */
RUX_API void *atombuf_eval(t_atombuf *x, short argc, t_atom *argv, t_object *receiver);

RUX_API t_rux_err atombuf_replace(t_atombuf **x, void *unused, short argc, const t_atom *argv);
RUX_API t_rux_err atombuf_prepend(t_atombuf **x, void *unused, short argc, const t_atom *argv);
RUX_API t_rux_err atombuf_append(t_atombuf **x, void *unused, short argc, const t_atom *argv);
/* Converts the symbols in positions start .. start + num - 1 (0 and 0: all) into separators,
 * dollar arguments and dollar symbols, and drops their backslashes. */
RUX_API void atombuf_set(t_atombuf *x, short start, short num);

/* Iteration: 0 with the atom, 1 at the end. */
RUX_API long atombuf_next(t_atombuf *x, long *index, t_atom *a);
RUX_API long atombuf_firstatom(t_atombuf *x, t_atom *a);
RUX_API void atombuf_subst(t_atombuf *x, const t_atom *a, short index);
/* Bit 0: the first atom is "patcher" or "p"; bit 1: a separator stands before the last atom. */
RUX_API long atombuf_misc(t_atombuf *x);
/* Replaces "#N" placeholders by the arguments; non-zero when any atom changed. */
RUX_API long atombuf_replacepoundargs(t_atombuf *x, long argc, const t_atom *argv);
/* The first min(count, max) atoms in a form that survives text storage; answers how many. */
RUX_API long atombuf_save(t_atombuf *x, t_atom *out, short max);

RUX_END_DECLS

#endif
