/* Patchers: what boxes made from the older patcher text ask of the patcher that holds them. */
#ifndef RUX_JPATCHER_H
#define RUX_JPATCHER_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* The font of a box made from the older text: while the text set a default font ("window
 * setfont"), that font (*size cut to a whole number) and 0; otherwise the font the table gives
 * the number, and the number. */
RUX_API long jpatcher_getboxfont(t_object *patcher, short fontnumber, double *size, t_symbol **name);

RUX_END_DECLS

#endif
