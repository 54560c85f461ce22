/* Patcher views as the drawing code meets them: the graphics context a view lends while it
 * paints (a box's paint method, a data view cell) is read and set through these, and the view
 * under a screen point is found. */
#ifndef RUX_PATCHERVIEW_H
#define RUX_PATCHERVIEW_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

/* The view's current graphics context; null for a null view or while it paints nothing. */
RUX_API t_jgraphics *patcherview_get_jgraphics(t_object *pv);
/* 0, or -1 for a null view. */
RUX_API t_rux_err patcherview_set_jgraphics(t_object *pv, t_jgraphics *g);
/* The view whose patcher canvas lies under the screen point (the canvas itself or one of its
 * children), or null. */
RUX_API t_object *patcherview_findpatcherview(int x, int y);

RUX_END_DECLS

#endif
