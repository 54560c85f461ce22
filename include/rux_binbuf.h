/* Binbufs: atom lists kept in a packed form and evaluated as messages, the text tokenizer, and
 * the argument lists that evaluations receive. */
#ifndef RUX_BINBUF_H
#define RUX_BINBUF_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_binbuf t_binbuf;

/* A new empty binbuf; free it with freeobject. */
RUX_API t_binbuf *binbuf_new(void);
/* Appends one message (at most 4,096 atoms) and a semicolon. Symbols "#N" become dollar
 * arguments and "#Nword" dollar symbols, in the caller's list. 0, or -1 when the binbuf could
 * not grow. */
RUX_API t_rux_err binbuf_insert(t_binbuf *x, t_symbol *s, long argc, t_atom *argv);
/* Replace the contents with, or append, the atoms. Symbols ";" and "," become separators, "$N"
 * dollar arguments and "$Nword" dollar symbols, backslashes are dropped (in the caller's list). */
RUX_API t_rux_err binbuf_set(t_binbuf *x, t_symbol *s, long argc, t_atom *argv);
RUX_API t_rux_err binbuf_append(t_binbuf *x, t_symbol *s, long argc, t_atom *argv);
/* Appends one message built from type letters: 'l' a long, 'f' a float (passed as a double),
 * 's' a symbol, 'o' an object; other letters are skipped. */
RUX_API t_rux_err binbuf_vinsert(t_binbuf *x, const char *fmt, ...);
RUX_API t_rux_err binbuf_insertvarargs(t_binbuf *x, const char *fmt, ...);
/* The iterator: both positions start at 0. Answers 0 with the next atom, 1 at the end. */
RUX_API long binbuf_getatom(t_binbuf *x, long *typeindex, long *valueoffset, t_atom *ap);

/* Evaluation. The arguments are padded with argpad, so argv[0] is $1. */
RUX_API void *binbuf_eval(t_binbuf *x, long argc, t_atom *argv, t_object *receiver);
/* Evaluates from the start of the binbuf with a buffer of 4,096 atoms; `valueoffset` is the
 * binbuf's type size, argv[0] the instance atom. */
RUX_API void *binbuf_evalbuffer(t_binbuf *x, long valueoffset, long argc, t_atom *argv, t_object *receiver);
/* Evaluates the binbuf from the start of its types and the given value offset, building each
 * message in the caller's buffer of `capacity` atoms. */
RUX_API void *binbuf_evaluate(long capacity, long valueoffset, t_binbuf *x, long argc, t_atom *argv,
                              t_object *receiver, t_atom *buffer);

/* Reads the next atom of a text from position *n (of `length` characters) and advances past it;
 * 1 when an atom was read, 0 at the end. `token` holds 32,768 characters. */
RUX_API short readatom(char *token, char **text, long *n, long length, t_atom *ap);

/* Evaluation arguments: argpad fills ten atoms with a new instance number followed by at most
 * nine of the given atoms and long zeros; crosshatch fills ten atoms with "#0" to "#9". */
RUX_API t_atom *argpad(long ac, const t_atom *av, short *acout, t_atom *avout);
RUX_API void crosshatch(t_atom *av);

RUX_END_DECLS

#endif
