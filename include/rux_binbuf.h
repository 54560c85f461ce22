/* Binbufs: atom lists kept in a packed form and evaluated as messages, the text tokenizer, and
 * the argument lists that evaluations receive. */
#ifndef RUX_BINBUF_H
#define RUX_BINBUF_H

#include "rux_types.h"
#include "rux_sysmem.h"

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
/* Removes the atoms from type index `fromtype` up to `totype` (not included), whose values lie
 * from `fromvalue` up to `tovalue`; both ranges as the iterator counts them. 0, or -1 (nothing
 * removed) when the ranges do not match the binbuf. */
RUX_API t_rux_err binbuf_delete(t_binbuf *x, long fromtype, long totype, long fromvalue, long tovalue);
/* Appends `count` 32-bit integers of the handle as long atoms. */
RUX_API t_rux_err binbuf_inshandle(t_binbuf *x, t_handle h, long count);
/* A table: when the first atom is `s`, the run of longs after it is copied into a new handle of
 * 32-bit integers (*h, *count). 0, or 1 when the first atom is not `s`. */
RUX_API short binbuf_gethandle(t_binbuf *x, t_handle *h, long *count, t_symbol *s);

/* Text. binbuf_totext writes the atoms as text into the handle (no terminating zero) and sets
 * *size; 0, or 1 when the handle is null or cannot grow. binbuf_text replaces the contents with
 * the atoms of `size` bytes of text, binbuf_addtext appends them with separators turned into
 * the symbols ";" and ","; both answer 0, or 1 (the binbuf emptied) when it cannot grow. */
RUX_API short binbuf_totext(t_binbuf *x, t_handle h, t_ptr_size *size);
RUX_API short binbuf_text(t_binbuf *x, char **text, long size);
RUX_API short binbuf_addtext(t_binbuf *x, char **text, long size);

/* Files of the text form, or with `binary` set of the binary form (type 'ruxb'). Reading
 * empties the binbuf first. 0 on success; failures are posted with the file's name. A save
 * goes to a temporary file beside the target that then replaces it, so a failed save leaves
 * the old file. */
RUX_API short binbuf_read(t_binbuf *x, const char *filename, short path, short binary);
RUX_API short binbuf_write(t_binbuf *x, const char *filename, short path, short binary);
/* The whole file as text (line breaks CR LF, UTF-8) in a new handle (*h, *size); 0 or 1. */
RUX_API short readtohandle(const char *filename, short path, t_handle *h, long *size);
/* The next number of `size` bytes (1 unsigned, 2 or 4 signed, little-endian) of the binary file
 * being read. */
RUX_API long bf_getlong(short size);
/* Reads the binary form from `length` bytes of the handle and evaluates it with the arguments;
 * the result of the last message, or null. The handle stays the caller's. */
RUX_API void *bf_singlefast(t_handle h, long length, long argc, t_atom *argv);

/* Appends one box line of the older text patcher format: "#P" [hidden] [user] s x y width
 * value and the source's atoms in a message-safe form, ending with a semicolon. */
RUX_API void binbuf_savebox(t_binbuf *src, t_binbuf *dst, t_symbol *s, short x, short y, short width, long value,
                            short hidden, short user);

/* Evaluation. The arguments are padded with argpad, so argv[0] is $1. */
RUX_API void *binbuf_eval(t_binbuf *x, long argc, t_atom *argv, t_object *receiver);
/* The same without padding (argv[0] is the instance atom), with the lockout flag set. */
RUX_API void *binbuf_make(t_binbuf *x, long argc, t_atom *argv, t_object *receiver);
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
