/* Name context: names that begin with three dashes can be given a three-digit prefix. */
#ifndef RUX_UTILS_H
#define RUX_UTILS_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Sets the three context digits from the last three decimal digits of n. */
RUX_API void utils_setcontext(t_object *x, long n);
/* Turns the context rewrite on or off; answers the previous state (0 or 1). */
RUX_API char utils_usecontext(short flag);

RUX_END_DECLS

#endif
