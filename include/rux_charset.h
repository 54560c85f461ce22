/* Character sets: converting text between named encodings, and stepping through UTF-8. The
 * system keeps its text in UTF-8; UTF-16 text is an array of 16-bit units. */
#ifndef RUX_CHARSET_H
#define RUX_CHARSET_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Converts `len` bytes of `text` from the encoding named `src` ("utf-8", "utf-16", "utf-16be",
 * "utf-16le", "iso-8859-1", "us-ascii", "ms-ansi", "macroman", "shift_jis") to the encoding
 * named `dst`. On success *out is a new zero-terminated block (free it with sysmem_freeptr)
 * and *outlen counts its bytes, the terminator included: one zero byte, or for the UTF-16
 * encodings one zero unit of two bytes. Answers 0, else an error code with *out null. */
RUX_API t_rux_err charset_convert(t_symbol *src, const char *text, long len, t_symbol *dst, char **out, long *outlen);

/* The zero-terminated UTF-8 text as a new zero-terminated UTF-16 block; *outlen (when given)
 * counts its units without the terminator. Null (and 0) on failure. */
RUX_API unsigned short *charset_utf8tounicode(const char *text, long *outlen);

/* `units` UTF-16 units (0: up to the terminating zero unit) as a new zero-terminated UTF-8
 * block; *outlen (when given) receives the number of units converted. Null (and 0) on
 * failure. */
RUX_API char *charset_unicodetoutf8(const unsigned short *text, long units, long *outlen);

/* 1 when the text is well-formed UTF-8: with len > 0 exactly len bytes are examined (a zero
 * byte before the last makes it invalid), otherwise up to the zero byte. Overlong forms,
 * surrogates and values beyond U+10FFFF are invalid. *ascii (when given) is 1 when no byte
 * was 0x80 or above. */
RUX_API long charset_isvalidutf8(const char *text, long len, long *ascii);

/* The number of characters of the zero-terminated UTF-8 text; *bytes (when given) the sum of
 * their widths. */
RUX_API long charset_utf8_count(const char *text, long *bytes);

/* Steps n characters forward (n > 0, stopping at a zero byte) or -n back (n < 0) from text;
 * answers the pointer reached and sets *byteoffset (when given) to the distance in bytes. */
RUX_API char *charset_utf8_offset(char *text, long n, long *byteoffset);

RUX_END_DECLS

#endif
