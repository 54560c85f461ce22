/* The text field of a box as plug-ins reach it: its settings are read and written through these
 * accessors rather than through its record. */
#ifndef RUX_TEXTFIELD_H
#define RUX_TEXTFIELD_H

#include "rux_jrgba.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* The four "textmargins" values (left, top, right, bottom); each output may be null. -1 for a
 * null field or when the attribute does not hold exactly four values (the outputs untouched). */
RUX_API t_rux_err textfield_get_textmargins(t_object *tf, double *pleft, double *ptop, double *pright,
                                            double *pbottom);

/* Accessors: each reads or writes the attribute its name ends in, through the attribute
 * interface (filters, setters and notifications run). Char getters answer the value
 * sign-extended; char setters pass the argument's low 8 bits, sign-extended; number setters pass
 * 32-bit floats; colour, rectangle, point and size members behave as object_attr_getcolor and
 * its kin (rux_uiconvert.h). Setters answer -1 for a null object. */
RUX_API long textfield_get_editonclick(t_object *x);
RUX_API long textfield_get_selectallonedit(t_object *x);
RUX_API long textfield_get_noactivate(t_object *x);
RUX_API long textfield_get_readonly(t_object *x);
RUX_API long textfield_get_wordwrap(t_object *x);
RUX_API long textfield_get_useellipsis(t_object *x);
RUX_API long textfield_get_autoscroll(t_object *x);
RUX_API long textfield_get_wantsreturn(t_object *x);
RUX_API long textfield_get_wantstab(t_object *x);
RUX_API long textfield_get_underline(t_object *x);
RUX_API long textfield_get_autofixwidth(t_object *x);
RUX_API t_rux_err textfield_set_editonclick(t_object *x, long c);
RUX_API t_rux_err textfield_set_selectallonedit(t_object *x, long c);
RUX_API t_rux_err textfield_set_noactivate(t_object *x, long c);
RUX_API t_rux_err textfield_set_readonly(t_object *x, long c);
RUX_API t_rux_err textfield_set_wordwrap(t_object *x, long c);
RUX_API t_rux_err textfield_set_useellipsis(t_object *x, long c);
RUX_API t_rux_err textfield_set_autoscroll(t_object *x, long c);
RUX_API t_rux_err textfield_set_wantsreturn(t_object *x, long c);
RUX_API t_rux_err textfield_set_wantstab(t_object *x, long c);
RUX_API t_rux_err textfield_set_underline(t_object *x, long c);
RUX_API t_rux_err textfield_set_autofixwidth(t_object *x, long c);
RUX_API t_symbol *textfield_get_emptytext(t_object *x);
RUX_API t_rux_err textfield_set_emptytext(t_object *x, t_symbol *s);
RUX_API t_object *textfield_get_owner(t_object *x);
RUX_API t_rux_err textfield_get_textcolor(t_object *x, t_jrgba *c);
RUX_API t_rux_err textfield_set_textcolor(t_object *x, const t_jrgba *c);
RUX_API t_rux_err textfield_get_bgcolor(t_object *x, t_jrgba *c);
RUX_API t_rux_err textfield_set_bgcolor(t_object *x, const t_jrgba *c);
/* Four float atoms; -1 for a null field. */
RUX_API t_rux_err textfield_set_textmargins(t_object *tf, double left, double top, double right, double bottom);

RUX_END_DECLS

#endif
