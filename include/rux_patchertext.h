/* Compressed patcher text: a patcher's JSON text deflated (zlib, level 9), written as six-bit
 * text with a byte-count prefix and cut into 60-character lines between two marker lines, so it
 * travels through anything that carries only text and survives re-wrapping, indenting and
 * changed line ends. */
#ifndef RUX_PATCHERTEXT_H
#define RUX_PATCHERTEXT_H

#include "rux_types.h"
#include "rux_sysmem.h"

RUX_BEGIN_DECLS

/* 1 when the first `length` bytes of the text (up to a zero byte) hold the begin marker with
 * room for at least one more character after it, else 0 (also for a null text). */
RUX_API long patchertext_iscompressed(const char *text, long length);
/* Wraps the first `length` bytes of the text into a whole block, zero-terminated, in the
 * handle (whose size may exceed the block: the zero ends it). 0, or -1 when memory ran out. */
RUX_API long patchertext_compress(const char *text, long length, t_handle handle);
/* Unwraps the first block of the text into the handle as zero-terminated JSON text (the handle's
 * size is the text's length plus one). -1, the handle untouched, when there is no block; a
 * damaged body is not reported here: the handle holds what inflated before the damage. */
RUX_API long patchertext_uncompress(long length, const char *text, t_handle handle);

RUX_END_DECLS

#endif
