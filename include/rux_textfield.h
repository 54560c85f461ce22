/* The text field of a box as plug-ins reach it: its settings are read and written through these
 * accessors rather than through its record. */
#ifndef RUX_TEXTFIELD_H
#define RUX_TEXTFIELD_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* The four "textmargins" values (left, top, right, bottom); each output may be null. -1 for a
 * null field or when the attribute does not hold exactly four values (the outputs untouched). */
RUX_API t_rux_err textfield_get_textmargins(t_object *tf, double *pleft, double *ptop, double *pright,
                                            double *pbottom);

RUX_END_DECLS

#endif
