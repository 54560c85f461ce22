/* The offscreen drawing calls of the older interface, withdrawn: each posts that it is not
 * supported and answers null. They read none of their arguments. */
#ifndef RUX_OFFSCREEN_H
#define RUX_OFFSCREEN_H

#include "rux_types.h"

RUX_BEGIN_DECLS

RUX_API void *off_new(void *x, ...);
RUX_API void *off_free(void *x, ...);
RUX_API void *off_copy(void *x, ...);
RUX_API void *off_copyrect(void *x, ...);
RUX_API void *off_tooff(void *x, ...);
RUX_API void *off_maxrect(void *x, ...);
RUX_API void *off_size(void *x, ...);

RUX_END_DECLS

#endif
