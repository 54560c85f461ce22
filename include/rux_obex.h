/* Per-object storage of extra values by key (the "obex"), and the retain count kept there. */
#ifndef RUX_OBEX_H
#define RUX_OBEX_H

#include "rux_types.h"

RUX_BEGIN_DECLS

RUX_API t_hashtab *object_obex_get(void *x);
RUX_API t_rux_err object_obex_set(void *x, t_hashtab *obex);
RUX_API t_hashtab *object_obex_enforce(void *x);
RUX_API t_rux_err object_obex_lookup(void *x, t_symbol *key, t_object **val);
RUX_API t_rux_err object_obex_store(void *x, t_symbol *key, t_object *val);
RUX_API t_rux_err object_obex_storeflags(void *x, t_symbol *key, t_object *val, long flags);
RUX_API void object_obex_free(void *x);
RUX_API t_rux_err object_retain(t_object *x);
RUX_API t_rux_err object_release(t_object *x);

RUX_END_DECLS

#endif
