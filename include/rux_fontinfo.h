/* The font table of older patchers: numbered faces. */
#ifndef RUX_FONTINFO_H
#define RUX_FONTINFO_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* The name registered for a font number; "Arial" when none is or the entry is empty. */
RUX_API t_symbol *fontinfo_getname(short number);

RUX_END_DECLS

#endif
