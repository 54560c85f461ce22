/* The older drawing model: integer rectangles, 16-bit colours and a pen. */
#ifndef RUX_QD_H
#define RUX_QD_H

#include <stdint.h>

#include "rux_jgraphics.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* A rectangle by its edges, in this order: top, left, bottom, right. */
typedef struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} Rect;

/* A colour of three components from 0 to 65535. */
typedef struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} RGBColor;

/* A new drawing state (class "qd") for the context: pen at 0, 0, opaque black foreground and
 * background, pen size 1 by 1, no open shape. The context is not owned. */
RUX_API void *qd_new(t_jgraphics *g);
/* Resets every field of the state to those values, for the context. */
RUX_API void qd_initialize(void *qd, t_jgraphics *g);

RUX_END_DECLS

#endif
