/* Boxes: the font a box's "fontname", "fontsize" and "fontface" attributes name. */
#ifndef RUX_JBOX_H
#define RUX_JBOX_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

/* From "fontface" (0 regular, 1 bold, 2 italic, 3 bold italic): weight 1 when bold, slant 1 when
 * italic. */
RUX_API void jbox_fontface_to_weight_slant(t_object *box, long *weight, long *slant);
RUX_API long jbox_get_font_weight(t_object *box);
RUX_API long jbox_get_font_slant(t_object *box);
/* A new font of the box's face, style and size; null for a null box. */
RUX_API t_jfont *jbox_createfont(t_object *box);

RUX_END_DECLS

#endif
