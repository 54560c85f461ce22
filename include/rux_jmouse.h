/* The mouse pointer: its position on the screen and the cursor a box shows. */
#ifndef RUX_JMOUSE_H
#define RUX_JMOUSE_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

/* Standard cursors; any other value shows the normal cursor. */
typedef enum {
    JMOUSE_CURSOR_NONE = 0,
    JMOUSE_CURSOR_ARROW = 1,
    JMOUSE_CURSOR_WAIT = 2,
    JMOUSE_CURSOR_IBEAM = 3,
    JMOUSE_CURSOR_CROSSHAIR = 4,
    JMOUSE_CURSOR_COPYING = 5,
    JMOUSE_CURSOR_POINTINGHAND = 6,
    JMOUSE_CURSOR_DRAGGINGHAND = 7,
    JMOUSE_CURSOR_RESIZE_LEFTRIGHT = 8,
    JMOUSE_CURSOR_RESIZE_UPDOWN = 9,
    JMOUSE_CURSOR_RESIZE_FOURWAY = 10,
    JMOUSE_CURSOR_RESIZE_TOPEDGE = 11,
    JMOUSE_CURSOR_RESIZE_BOTTOMEDGE = 12,
    JMOUSE_CURSOR_RESIZE_LEFTEDGE = 13,
    JMOUSE_CURSOR_RESIZE_RIGHTEDGE = 14,
    JMOUSE_CURSOR_RESIZE_TOPLEFTCORNER = 15,
    JMOUSE_CURSOR_RESIZE_TOPRIGHTCORNER = 16,
    JMOUSE_CURSOR_RESIZE_BOTTOMLEFTCORNER = 17,
    JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER = 18
} t_jmouse_cursortype;

/* Screen positions; (0, 0) without a display. Either pointer may be null. */
RUX_API void jmouse_getposition_global(int32_t *x, int32_t *y);
RUX_API void jmouse_setposition_global(int32_t x, int32_t y);
/* Moves the pointer to a canvas point of a patcher view. */
RUX_API void jmouse_setposition_view(t_object *patcherview, double cx, double cy);
/* Moves the pointer to a point relative to a box's top-left corner in a patcher view. */
RUX_API void jmouse_setposition_box(t_object *patcherview, t_object *box, double bx, double by);
/* Sets the cursor of a box's view in one patcher view, or with a null view in every view of the
 * box's patcher. */
RUX_API void jmouse_setcursor(t_object *patcherview, t_object *box, t_jmouse_cursortype type);
RUX_API void jmouse_setcursor_surface(t_object *patcherview, t_object *box, t_jsurface *surface, int32_t xhotspot,
                                      int32_t yhotspot);

RUX_END_DECLS

#endif
