/* The sixteen box colours of older patchers and the fixed 48-colour general palette of the older
 * colour calls, as 16-bit colours. */
#ifndef RUX_PALETTE_H
#define RUX_PALETTE_H

#include "rux_qd.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* Posts a bug report that asks for a simpler way, then copies box colour `index` (0 to 15) into
 * *out; any other index copies nothing. Answers out. The first argument is not read. */
RUX_API RGBColor *box_getcolor(void *unused, short index, RGBColor *out);
/* The first box colour equal to *c in all three components (0 to 15), else -1. */
RUX_API short boxcolor_rgb2index(const RGBColor *c);
/* Copies entry `index` (0 to 47) of the general palette into *out; any other index copies
 * nothing. Answers out. The first argument is not read. */
RUX_API RGBColor *palette_getcolor(void *unused, short index, RGBColor *out);
/* Not supported: each posts a bug report saying so. */
RUX_API void forecolor(void *unused);
RUX_API void backcolor(void *unused);
RUX_API void colorinfo(void *unused);

RUX_END_DECLS

#endif
