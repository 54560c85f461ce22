/* Text preference files and the bounded string helpers.
 *
 * A text preference file is a list of messages to the control object ("rux ...;") in binbuf
 * text, kept in the preferences folder: it is written from a binbuf and read back by evaluating
 * it, so each setting is restored by the message handler that sets it at run time.
 *
 * Format letters of the add functions: 'l' a long, 'f' a float (passed as a double), 's' a
 * symbol, 'o' an object; any other letter is skipped. */
#ifndef RUX_TEXTPREFS_H
#define RUX_TEXTPREFS_H

#include "rux_types.h"
#include "rux_binbuf.h"

RUX_BEGIN_DECLS

/* A new empty buffer of messages. */
RUX_API t_binbuf *textpreferences_open(void);
/* Appends "rux" and the atoms of the format as one message. */
RUX_API t_rux_err textpreferences_add(t_binbuf *b, const char *fmt, ...);
/* Appends "rux", "setoption" and the atoms of the format. */
RUX_API t_rux_err textpreferences_addoption(t_binbuf *b, const char *fmt, ...);
/* Appends "rux", the name and the four values as longs. */
RUX_API t_rux_err textpreferences_addrect(t_binbuf *b, const char *name, short a, short c, short d, short e);
/* Appends the atoms of the format alone, with no receiver. */
RUX_API t_rux_err textpreferences_addraw(t_binbuf *b, const char *fmt, ...);
/* Writes the buffer's text as the file `name` in folder `path` (type 'TEXT') and frees the
 * buffer. The file is replaced whole or not at all: 0, or the error of creating or writing it
 * (posted), the old file left as it was. */
RUX_API short textpreferences_close(t_binbuf *b, const char *name, short path);
/* Evaluates the file `name` of the preferences folder (path must be 0; any other path reads
 * nothing and answers 0): 0, or -1 when the folder or the file is missing. */
RUX_API short textpreferences_read(const char *name, short path, short usedefault);
/* Obsolete: posts that it is no longer supported and answers -1. */
RUX_API short textpreferences_default(void);

/* The sub-folder `name` of folder `path`: 0 with its path id; -1 when it is missing and
 * `create` is 0; else the result of making it. */
RUX_API short preferences_subpath(const char *name, short path, short create, short *subpath);

/* Bounded copy: at most size - 1 characters, always terminated; null for a size below 1. */
RUX_API char *strncpy_zero(char *dst, const char *src, long size);
/* Bounded append, always terminated; null (dst unchanged) for a size of 0 or less or when dst
 * already fills size - 1 characters. */
RUX_API char *strncat_zero(char *dst, const char *src, long size);
/* Bounded formatting, always terminated: the number of characters written, a negative number
 * when the text was cut, 0 for size 0. A text of exactly `size` characters counts as written
 * (its last character is replaced by the terminator). */
RUX_API int snprintf_zero(char *buffer, size_t count, const char *format, ...) RUX_PRINTF(3, 4);

RUX_END_DECLS

#endif
