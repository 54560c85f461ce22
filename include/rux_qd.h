/* The older drawing model: integer rectangles, 16-bit colours and a pen. A drawing state (class
 * "qd") keeps the pen, a foreground and a background colour, the pen size and an open polygon or
 * region for one graphics context, and turns every call into calls of the drawing interface on
 * that context. Main thread only, inside the paint whose context the state was made for. */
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

/* A colour of three components from 0 to 65535. A component c is c / 65535 as a drawing colour;
 * a drawing colour d is (int)(d * 65535 + 0.5). */
typedef struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} RGBColor;

/* The state and its colours. */

/* A new drawing state for the context: pen at 0, 0, opaque black foreground and background, pen
 * size 1 by 1, no open shape. The context is not owned. */
RUX_API void *qd_new(t_jgraphics *g);
/* Resets every field of the state to those values, for the context. */
RUX_API void qd_initialize(void *qd, t_jgraphics *g);
/* Copies the pen, the colours, the pen size and the open shape (not the context). */
RUX_API void qd_copystate(void *dst, const void *src);
RUX_API void qd_PenNormal(void *qd);
/* The pen size; its width is the line width of every framed shape. */
RUX_API void qd_PenSize(void *qd, double width, double height);
RUX_API void qd_GetPenLoc(void *qd, double *x, double *y);
/* The foreground is the drawing colour: setting it sets the context's source too. The background
 * only serves qd_EraseRect. */
RUX_API void qd_SetForeJColor(void *qd, const t_jrgba *c);
RUX_API void qd_SetBackJColor(void *qd, const t_jrgba *c);
RUX_API void qd_GetForeJColor(void *qd, t_jrgba *c);
RUX_API void qd_GetBackJColor(void *qd, t_jrgba *c);
RUX_API void qd_RGBForeColor(void *qd, const RGBColor *c);
RUX_API void qd_RGBBackColor(void *qd, const RGBColor *c);
RUX_API void qd_GetForeColor(void *qd, RGBColor *c);
RUX_API void qd_GetBackColor(void *qd, RGBColor *c);
/* Box colour 1..16; any other index takes the first. */
RUX_API void qd_BoxcolorIndexForeColor(void *qd, long index);
/* Colours of the 48-colour general palette. */
RUX_API void qd_IndexForeColor(void *qd, long index);
RUX_API void qd_IndexBackColor(void *qd, long index);
RUX_API void qd_JRGBAToRGBColor(const t_jrgba *in, RGBColor *out);
RUX_API void qd_RGBColorToJRGBA(const RGBColor *in, t_jrgba *out);
RUX_API void qd_Black(void *qd);
RUX_API void qd_White(void *qd);

/* Rectangles. */

RUX_API void qd_SetRect(Rect *r, short left, short top, short right, short bottom);
RUX_API void qd_InsetRect(Rect *r, short dh, short dv);
RUX_API void qd_OffsetRect(Rect *r, short dh, short dv);
RUX_API void qd_InsetTRect(t_rect *r, double dx, double dy);
RUX_API void qd_OffsetTRect(t_rect *r, double dx, double dy);
RUX_API long qd_EqualTRect(const t_rect *a, const t_rect *b);
/* 1 when the point lies inside the rectangle or on any of its edges. */
RUX_API long qd_TPtInTRect(double x, double y, const t_rect *r);
/* Truncated toward zero. */
RUX_API void qd_TRectToRect(const t_rect *in, Rect *out);
RUX_API void qd_RectToTRect(const Rect *in, t_rect *out);
/* The size alone, at 0, 0. */
RUX_API void qd_TRectToRectZero(const t_rect *in, Rect *out);

/* Pixels of an image surface; x and y are taken as 16-bit. */

RUX_API void qd_SetCPixel(t_jsurface *s, long x, long y, const RGBColor *c);
RUX_API void qd_GetCPixel(t_jsurface *s, long x, long y, RGBColor *c);

/* The pen and the shapes. While a polygon or region is open, pen movements only add to it. */

RUX_API void qd_MoveTo(void *qd, double x, double y);
RUX_API void qd_Move(void *qd, double dx, double dy);
/* Strokes a line from the pen at once, unless a shape is open. */
RUX_API void qd_LineTo(void *qd, double x, double y);
RUX_API void qd_Line(void *qd, double dx, double dy);
/* Strokes one line in the pen width, with square ends when it is horizontal or vertical and
 * round ends otherwise; the context keeps that line width and end. */
RUX_API void qd_LineSegment(void *qd, double x1, double y1, double x2, double y2);
/* Fills with the background; the source is then the foreground again. */
RUX_API void qd_EraseRect(void *qd, const Rect *r);
RUX_API void qd_PaintRect(void *qd, const Rect *r);
RUX_API void qd_PaintTRect(void *qd, const t_rect *r);
RUX_API void qd_FrameRect(void *qd, const Rect *r);
RUX_API void qd_PaintOval(void *qd, const Rect *r);
RUX_API void qd_FrameOval(void *qd, const Rect *r);
/* Angles in degrees, clockwise from twelve o'clock; a negative arc draws the rest of the circle. */
RUX_API void qd_PaintArc(void *qd, const Rect *r, double startangle, double arcangle);
RUX_API void qd_FrameArc(void *qd, const Rect *r, double startangle, double arcangle);
RUX_API void qd_PaintRoundRect(void *qd, const Rect *r, double ovalwidth, double ovalheight);
RUX_API void qd_FrameRoundRect(void *qd, const Rect *r, double ovalwidth, double ovalheight);
/* Polygons and regions: opening empties the context's path; closing answers the shape as a new
 * path the caller frees with qd_KillPoly (or qd_DisposeRgn), or null when that shape is not
 * open. */
RUX_API void qd_OpenPoly(void *qd);
RUX_API t_jpath *qd_ClosePoly(void *qd);
RUX_API void qd_OpenRgn(void *qd);
RUX_API t_jpath *qd_CloseRgn(void *qd);
RUX_API void qd_KillPoly(t_jpath *p);
RUX_API void qd_DisposeRgn(t_jpath *p);
RUX_API void qd_PaintPoly(void *qd, t_jpath *p);
RUX_API void qd_PaintRgn(void *qd, t_jpath *p);
/* In the context's current line width. */
RUX_API void qd_FramePoly(void *qd, t_jpath *p);
RUX_API void qd_FrameRgn(void *qd, t_jpath *p);

RUX_END_DECLS

#endif
