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
/* The document window in front of all others, and the one behind all others; null when there
 * is none. */
RUX_API t_object *jwind_getfrontmost(void);
RUX_API t_object *jwind_getbackmost(void);
/* The container whose window stands next below (next) or above (previous) this container's
 * window; null at the end of the order or without a window. */
RUX_API t_object *jwind_nextinorder(t_object *container);
RUX_API t_object *jwind_previnorder(t_object *container);
/* The container whose window has that native handle; null for a null handle or when none has. */
RUX_API t_object *jwind_fromnativehandle(void *handle);

RUX_END_DECLS

#endif
