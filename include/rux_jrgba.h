/* Colour records of the drawing interface and their conversions from atoms and attributes. */
#ifndef RUX_JRGBA_H
#define RUX_JRGBA_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A colour: each component nominally 0..1, stored as given and clamped only where an operation
 * says so. */
typedef struct t_jrgba {
    double red;
    double green;
    double blue;
    double alpha;
} t_jrgba;

/* Stores the four components as given; answers the record. */
RUX_API t_jrgba *jrgba_set(t_jrgba *prgba, double r, double g, double b, double a);
/* Copies all four components; nothing when either pointer is null. */
RUX_API void jrgba_copy(t_jrgba *dest, const t_jrgba *src);
/* 1 when both are non-null and all four components are exactly equal, else 0. */
RUX_API long jrgba_compare(const t_jrgba *a, const t_jrgba *b);

/* Red, green and blue from the first three atoms, alpha from the fourth (1 when there are only
 * three); 0, or -1 (record untouched) when there are fewer than three atoms. */
RUX_API t_rux_err atoms_to_jrgba(long argc, t_atom *argv, t_jrgba *c);

/* Reads a colour attribute as up to four numbers (alpha 1 when it holds exactly three); 0 when
 * the attribute yields any values, 1 when it yields none. */
RUX_API t_rux_err object_attr_getjrgba(void *ob, t_symbol *s, t_jrgba *c);
/* Sets a colour attribute to the four components; the attribute setter's result. */
RUX_API t_rux_err object_attr_setjrgba(void *ob, t_symbol *s, const t_jrgba *c);

RUX_END_DECLS

#endif
