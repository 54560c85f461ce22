/* The text editor calls of the older interface: they only report that they are no longer
 * supported. */
#ifndef RUX_ED_H
#define RUX_ED_H

#include "rux_types.h"
#include "rux_sysmem.h"

RUX_BEGIN_DECLS

/* Posts "ed_new: no longer supported" and answers null. */
RUX_API void *ed_new(t_object *assoc);
RUX_API void ed_settext(void *ed, t_handle text, long size);
RUX_API void ed_vis(void *ed);

RUX_END_DECLS

#endif
