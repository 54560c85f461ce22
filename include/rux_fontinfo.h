/* The font table of older patchers (numbered faces) and the font map, which puts one font name
 * in the place of another. */
#ifndef RUX_FONTINFO_H
#define RUX_FONTINFO_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* The name registered for a font number; "Arial" when none is or the entry is empty. */
RUX_API t_symbol *fontinfo_getname(short number);
/* The number registered for the name, whatever its case; -1 when none is. */
RUX_API short fontinfo_getnumber(t_symbol *name);
/* A font size of an older patcher as a size: the same value. */
RUX_API double fontinfo_getsize(short size);
/* The name the font map puts in the place of `name`, with *found 1; else `name` itself with
 * *found 0. found may be null. */
RUX_API t_symbol *fontmap_getmapping(t_symbol *name, long *found);

RUX_END_DECLS

#endif
