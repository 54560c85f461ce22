/* Quickmaps: a two-way map between two sets of pointer-sized keys. */
#ifndef RUX_QUICKMAP_H
#define RUX_QUICKMAP_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

typedef struct t_quickmap t_quickmap;

RUX_API t_quickmap *quickmap_new(void);
/* Maps p1 to p2 and p2 to p1, replacing earlier entries of either key. */
RUX_API void quickmap_add(t_quickmap *x, void *p1, void *p2);
RUX_API void quickmap_drop(t_quickmap *x, void *p1, void *p2);
/* 0 with the other key, or -1 (and *p2 = 0) when absent or the out pointer is null. */
RUX_API t_rux_err quickmap_lookup_key1(t_quickmap *x, void *p1, void **p2);
RUX_API t_rux_err quickmap_lookup_key2(t_quickmap *x, void *p1, void **p2);
/* Sets or clears the lock-free mode of both tables. */
RUX_API void quickmap_readonly(t_quickmap *x, long way);

RUX_END_DECLS

#endif
