/* Fonts of the drawing interface: reference-counted faces at a size, their measurements and the
 * list of installed faces. Sizes name the height of the characters, in points. */
#ifndef RUX_JFONT_H
#define RUX_JFONT_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

RUX_API t_jfont *jfont_create(const char *family, t_jgraphics_font_slant slant, t_jgraphics_font_weight weight,
                              double fontsize);
/* A font of the font table's numbered faces (older patchers); regular. */
RUX_API t_jfont *jfont_create_from_ruxfont(short number, short size);
RUX_API t_jfont *jfont_reference(t_jfont *font);
RUX_API void jfont_destroy(t_jfont *font);
RUX_API void jfont_set_font_size(t_jfont *font, double size);
RUX_API void jfont_set_underline(t_jfont *font, char underline);
/* The ratio of the face's line height to its character height; 1 for a null font. */
RUX_API double jfont_get_heighttocharheightratio(t_jfont *font);
RUX_API void jfont_extents(t_jfont *font, t_jgraphics_font_extents *extents);
/* One line of text; with a null text or width pointer only the height is written. */
RUX_API void jfont_text_measure(t_jfont *font, const char *utf8, double *width, double *height);
/* Text wrapped at a width. A text of more than 64 KiB is measured a window of characters at a
   time, and such a measure ends early once the program is asked to quit (the sizes are then
   those of the part measured). */
RUX_API void jfont_text_measure_wrapped(t_jfont *font, const char *utf8, double wrapwidth, long includewhitespace,
                                        double *width, double *height, long *numlines);
/* The names of the installed faces as symbols, in a new block from sysmem_newptr that the
 * caller frees. */
RUX_API t_rux_err jfont_getfontlist(long *count, t_symbol ***list);

RUX_END_DECLS

#endif
