/* The displays: their count and rectangles in screen coordinates, whole or without the areas
 * the desktop reserves (the work area). Without a display there are none. */
#ifndef RUX_JMONITOR_H
#define RUX_JMONITOR_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

RUX_API long jmonitor_getnumdisplays(void);
/* A display index outside the displays gives a zero rectangle. */
RUX_API void jmonitor_getdisplayrect(long workarea, long displayindex, t_rect *rect);
RUX_API void jmonitor_getdisplayrect_foralldisplays(long workarea, t_rect *rect);
RUX_API void jmonitor_getdisplayrect_forpoint(long workarea, t_pt pt, t_rect *rect);

RUX_END_DECLS

#endif
