/* Blocks of bytes kept in dictionaries: the bytes are written as text of six bits per character
 * (alphabet ".A-Za-z0-9+", the least significant bits first) and stored under a key as a
 * three-atom array: the byte count, a type tag symbol chosen by the caller, and a string object
 * holding the text. */
#ifndef RUX_BINARYDATA_H
#define RUX_BINARYDATA_H

#include "rux_types.h"
#include "rux_dictionary.h"
#include "rux_atomarray.h"

RUX_BEGIN_DECLS

/* Stores `count` bytes under the key: 0, or -1 for a bad argument or exhausted memory. */
RUX_API t_rux_err binarydata_appendtodictionary(t_dictionary *d, t_symbol *key, const void *data, long count,
                                                t_symbol *type);
/* Decodes such an array into a new zero-filled block that the caller frees with sysmem_freeptr:
 * 0, or -1 (outputs null and 0) for a bad argument, a short or malformed array, or a character
 * outside the alphabet. */
RUX_API t_rux_err atomarray_decodebinarydata(t_atomarray *array, char **data, long *count, t_symbol **type);

RUX_END_DECLS

#endif
