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

/* Accessors: each reads or writes the attribute its name ends in, through the attribute
 * interface (filters, setters and notifications run). Char getters answer the value
 * sign-extended; char setters pass the argument's low 8 bits, sign-extended; number setters pass
 * 32-bit floats; colour, rectangle, point and size members behave as object_attr_getcolor and
 * its kin (rux_uiconvert.h). Setters answer -1 for a null object. */
RUX_API long patcherview_get_visible(t_object *x);
RUX_API long patcherview_get_locked(t_object *x);
RUX_API long patcherview_get_presentation(t_object *x);
RUX_API t_rux_err patcherview_set_visible(t_object *x, long c);
RUX_API t_rux_err patcherview_set_locked(t_object *x, long c);
RUX_API double patcherview_get_zoomfactor(t_object *x);
RUX_API t_rux_err patcherview_set_zoomfactor(t_object *x, double f);
RUX_API t_object *patcherview_get_patcher(t_object *x);
RUX_API t_object *patcherview_get_nextview(t_object *x);
RUX_API t_rux_err patcherview_get_rect(t_object *x, t_rect *r);
RUX_API t_rux_err patcherview_set_rect(t_object *x, const t_rect *r);

RUX_END_DECLS

#endif
