/* Conversions that user-interface classes share: colours, rectangles, points and sizes between
 * attribute values, dictionary entries and atom lists, the older 16-bit colours and palettes, and
 * the entry points that name a class's help, reference page and a file query. None keeps state. */
#ifndef RUX_UICONVERT_H
#define RUX_UICONVERT_H

#include "rux_dictionary.h"
#include "rux_jgraphics.h"
#include "rux_qd.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

/* Attribute values. The getters read exactly as many values as they name (4 for a colour or a
 * rectangle, 2 for a point or a size): -1 for any other count, the output untouched. The setters
 * pass 32-bit float atoms, so the attribute stores single precision. -1 for a null argument. */
RUX_API t_rux_err object_attr_getcolor(void *x, t_symbol *s, t_jrgba *out);
RUX_API t_rux_err object_attr_setcolor(void *x, t_symbol *s, const t_jrgba *c);
RUX_API t_rux_err object_attr_get_rect(void *x, t_symbol *s, t_rect *out);
RUX_API t_rux_err object_attr_set_rect(void *x, t_symbol *s, const t_rect *r);
RUX_API t_rux_err object_attr_getpt(void *x, t_symbol *s, t_pt *out);
RUX_API t_rux_err object_attr_setpt(void *x, t_symbol *s, const t_pt *pt);
RUX_API t_rux_err object_attr_getsize(void *x, t_symbol *s, t_size *out);
RUX_API t_rux_err object_attr_setsize(void *x, t_symbol *s, const t_size *size);

/* Entry `index` (taken as 16-bit) of the 48-colour general palette, alpha 1; opaque black for an
 * index outside 0..47. */
RUX_API void set_jrgba_from_palette_index(short index, t_jrgba *out);
/* Box colour 1..16 (taken as 16-bit); any other index gives the first, white. */
RUX_API void set_jrgba_from_boxcolor_index(short index, t_jrgba *out);
/* The index 0..15 of the 16-bit box colour palette equal to the colour (components clamped to
 * 0..1, NaN as 0), else -1. */
RUX_API long get_boxcolor_index_from_jrgba(const t_jrgba *c);

/* Dictionary entries. The getters answer the lookup's error for a missing key (a default is
 * stored in the output first where one is given) and -1 for too few values. */
RUX_API t_rux_err dictionary_appendjrgba(t_dictionary *d, t_symbol *key, const t_jrgba *c);
RUX_API t_rux_err dictionary_getdefjrgba(t_dictionary *d, t_symbol *key, t_jrgba *out, const t_jrgba *def);
/* Flag bit 0: four float components 0..1 (the last 1.0); else three bytes 0..255. */
RUX_API t_rux_err dictionary_appendrgbcolor(t_dictionary *d, t_symbol *key, const RGBColor *c, long flags);
RUX_API t_rux_err dictionary_getdefrgbcolor(t_dictionary *d, t_symbol *key, RGBColor *out, const RGBColor *def,
                                            long flags);
RUX_API t_rux_err dictionary_appendtrect(t_dictionary *d, t_symbol *key, const t_rect *r);
RUX_API t_rux_err dictionary_gettrect(t_dictionary *d, t_symbol *key, t_rect *out);
RUX_API t_rux_err dictionary_appendtpt(t_dictionary *d, t_symbol *key, const t_pt *pt);
RUX_API t_rux_err dictionary_gettpt(t_dictionary *d, t_symbol *key, t_pt *out);
/* Four long atoms: left, top, right, bottom. */
RUX_API t_rux_err dictionary_appendqdrect(t_dictionary *d, t_symbol *key, const Rect *r);
RUX_API t_rux_err dictionary_getqdrect(t_dictionary *d, t_symbol *key, Rect *out);

/* Atom lists. atomstojrgba never fails: missing components read 0, a missing alpha 1. */
RUX_API void atomstojrgba(long argc, const t_atom *argv, t_jrgba *out);
/* Flag bit 0: the atoms are 0..1 floats (times 65535, clamped); else 0..255 (times 257, clamped).
 * Missing atoms read 0. */
RUX_API void atomstorgb(long argc, const t_atom *argv, RGBColor *out, long flags);
/* Four float atoms. */
RUX_API void jrgba_to_atoms(const t_jrgba *c, t_atom *argv);
RUX_API void jrgbatoatoms(const t_jrgba *c, t_atom *argv);
/* Flag bit 0: four float atoms (the last 1.0), room for four; else three long atoms 0..255. */
RUX_API void rgbtoatoms(const RGBColor *c, t_atom *argv, long flags);

/* The names under which a class's help and reference page would be found; nothing is opened in
 * this runtime. */
RUX_API void classname_openhelp(const char *classname);
RUX_API void classname_openrefpage(const char *classname);
/* Asks the control object for a file browser showing the files whose text contains the text. */
RUX_API void classname_openquery(const char *text);

RUX_END_DECLS

#endif
