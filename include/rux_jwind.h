/* Document windows: the window containers of the process, in the order of the toolkit's
 * top-level windows. */
#ifndef RUX_JWIND_H
#define RUX_JWIND_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* The container of the active top-level window; null when that window is no document window. */
RUX_API t_object *jwind_getactive(void);
/* The number of top-level windows, of every kind. */
RUX_API long jwind_getcount(void);
/* The container of the top-level window at the index; null when that window is no document
 * window or the index is out of range. */
RUX_API t_object *jwind_getat(long index);

RUX_END_DECLS

#endif
