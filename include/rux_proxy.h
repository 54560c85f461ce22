/* Proxy inlets: additional inlets that take any message and deliver it to the owner's own
 * methods, while the owner can ask through which inlet it came. */
#ifndef RUX_PROXY_H
#define RUX_PROXY_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Adds an inlet numbered `id` (the leftmost inlet is 0) to the owner and answers its proxy,
 * which the owner frees in its own free function. While a message through the proxy runs,
 * the word at `stuffloc` (when given) holds `id`. */
RUX_API void *proxy_new(void *owner, long id, long *stuffloc);
/* The number of the inlet through which the message being handled on this thread reached the
 * owner; 0 outside a delivery through one of its proxies. */
RUX_API long proxy_getinlet(t_object *owner);

RUX_END_DECLS

#endif
