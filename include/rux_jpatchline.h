/* Patch cords: how a cord of a given outlet type is painted. */
#ifndef RUX_JPATCHLINE_H
#define RUX_JPATCHLINE_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* Paints a cord: (cord, the view's paint record, hilite flag). */
typedef void (*t_jpatchline_paintfn)(t_object *cord, void *paintrecord, long hilite);

/* Cords whose outlet type is `type` are painted by fn; number2 is the margin by which their
 * bounds grow on each side. Replaces an earlier entry of that type. */
RUX_API void jpatchline_addpaintmethod(t_symbol *type, t_jpatchline_paintfn fn, double number1, double number2);

RUX_END_DECLS

#endif
