/* Patch cords: how a cord of a given outlet type is painted. */
#ifndef RUX_JPATCHLINE_H
#define RUX_JPATCHLINE_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

/* Paints a cord: (cord, the view's paint record, hilite flag). */
typedef void (*t_jpatchline_paintfn)(t_object *cord, void *paintrecord, long hilite);

/* Cords whose outlet type is `type` are painted by fn; number2 is the margin by which their
 * bounds grow on each side. Replaces an earlier entry of that type. */
RUX_API void jpatchline_addpaintmethod(t_symbol *type, t_jpatchline_paintfn fn, double number1, double number2);

/* Accessors: each reads or writes the attribute its name ends in, through the attribute
 * interface (filters, setters and notifications run). Char getters answer the value
 * sign-extended; char setters pass the argument's low 8 bits, sign-extended; number setters pass
 * 32-bit floats; colour, rectangle, point and size members behave as object_attr_getcolor and
 * its kin (rux_uiconvert.h). Setters answer -1 for a null object. */
RUX_API long jpatchline_get_hidden(t_object *x);
RUX_API long jpatchline_get_pending(t_object *x);
RUX_API long jpatchline_get_straightstart(t_object *x);
RUX_API long jpatchline_get_straightend(t_object *x);
RUX_API t_rux_err jpatchline_set_hidden(t_object *x, long c);
RUX_API t_rux_err jpatchline_set_straightstart(t_object *x, long c);
RUX_API t_rux_err jpatchline_set_straightend(t_object *x, long c);
RUX_API long jpatchline_get_nummidpoints(t_object *x);
RUX_API long jpatchline_get_outletnum(t_object *x);
RUX_API long jpatchline_get_inletnum(t_object *x);
RUX_API double jpatchline_get_straightthresh(t_object *x);
RUX_API t_rux_err jpatchline_set_straightthresh(t_object *x, double f);
RUX_API t_object *jpatchline_get_box1(t_object *x);
RUX_API t_object *jpatchline_get_box2(t_object *x);
RUX_API t_object *jpatchline_get_nextline(t_object *x);
RUX_API t_rux_err jpatchline_get_color(t_object *x, t_jrgba *c);
RUX_API t_rux_err jpatchline_set_color(t_object *x, const t_jrgba *c);
/* The cord's "startpoint" or "endpoint"; either output may be null. -1 for a null cord or a
 * value not of exactly two numbers (outputs untouched). */
RUX_API t_rux_err jpatchline_get_startpoint(t_object *l, double *x, double *y);
RUX_API t_rux_err jpatchline_get_endpoint(t_object *l, double *x, double *y);

RUX_END_DECLS

#endif
