/* Creation of plug-in boxes from the numbers of an older patcher's box line. */
#ifndef RUX_PATCHBOX_H
#define RUX_PATCHBOX_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A plug-in's creation function: the patcher and eight numbers. */
typedef void *(*t_patchbox_fun)(void *patcher, short x, short y, short width, short v4, short v5, short v6, short v7,
                                short v8);

/* Calls the function with the patcher and eight numbers: atoms 1 and 2 when there are at least
 * two and both are longs (else 50 and 50), atom 3 when it is a long (else `defwidth`), atoms 4 to
 * 8 when they are longs (else 0); answers its result. */
RUX_API void *patchbox(void *patcher, t_patchbox_fun fn, short ac, t_atom *av, short defwidth);

RUX_END_DECLS

#endif
