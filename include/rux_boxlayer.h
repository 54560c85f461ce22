/* Cached layers of a box's drawing. A box keeps expensive parts of its drawing as named images,
 * one set for each patcher view that shows it: it begins a layer, draws into the context it gets
 * (only when the cached image must be redrawn), ends it, and paints the cached image. */
#ifndef RUX_BOXLAYER_H
#define RUX_BOXLAYER_H

#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* A context to draw the layer into, in canvas units (width and height 0 take the box's own in
 * that view); null when the cached image is still valid (nothing to draw) or when no layer can
 * be made (no view of the box, a size or zoom that is not finite and positive, or an image side
 * above 16384 pixels). */
RUX_API t_jgraphics *jbox_start_layer(t_object *box, t_object *view, t_symbol *name, double width, double height);
/* 0 after ending a drawing begun by jbox_start_layer (the image stays cached); -1 when nothing
 * was being drawn or an argument is null. */
RUX_API t_rux_err jbox_end_layer(t_object *box, t_object *view, t_symbol *name);
/* Paints the cached image at (x, y) into the graphics the view is painting with: 0 when drawn,
 * -1 when there was nothing to draw. */
RUX_API t_rux_err jbox_paint_layer(t_object *box, t_object *view, t_symbol *name, double x, double y);
/* Marks the named layer (all layers for a null name) for redrawing, in the view given or in
 * every view of the box's patcher for a null view; answers what the last view answered (0 when
 * there is no view). */
RUX_API t_rux_err jbox_invalidate_layer(t_object *box, t_object *view, t_symbol *name);
/* Deletes the named layer in the view given or in every view; answers as jbox_invalidate_layer. */
RUX_API t_rux_err jbox_remove_layer(t_object *box, t_object *view, t_symbol *name);

RUX_END_DECLS

#endif
