/* Vector pictures: SVG documents loaded from a file, a text or a module's named data, asked for
 * their size and drawn through a graphics context. Main thread only. */
#ifndef RUX_JSVG_H
#define RUX_JSVG_H

#include "rux_jgraphics.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_jsvg t_jsvg;

/* A picture from a file found through the path system (at most 64 MiB). Pictures it names are
 * read only from its own folder or below. Null, after posting "jsvg_create_from_file: can't get
 * pathname", when the name and path give no file name; null without a word when the file is no
 * picture. */
RUX_API t_jsvg *jsvg_create_from_file(const char *filename, short path);
/* A picture from an SVG text; it may name no other file. Null when the text is no picture. */
RUX_API t_jsvg *jsvg_create_from_xmlstring(const char *xml);
/* A picture from a module's named data; null for a null module or a missing or empty entry. */
RUX_API t_jsvg *jsvg_create_from_resource(const void *module, const char *resname);
/* The right and bottom edges of what the picture draws; both 0 for a null picture. */
RUX_API void jsvg_get_size(t_jsvg *svg, double *width, double *height);
/* Draws the picture through the context's transforms, in its clip; nothing when either is null. */
RUX_API void jsvg_render(t_jsvg *svg, t_jgraphics *g);
/* Frees the picture (null accepted); answers 0. */
RUX_API t_rux_err jsvg_destroy(t_jsvg *svg);

RUX_END_DECLS

#endif
