/* Patchers: what boxes made from the older patcher text ask of the patcher that holds them. */
#ifndef RUX_JPATCHER_H
#define RUX_JPATCHER_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

/* The font of a box made from the older text: while the text set a default font ("window
 * setfont"), that font (*size cut to a whole number) and 0; otherwise the font the table gives
 * the number, and the number. */
RUX_API long jpatcher_getboxfont(t_object *patcher, short fontnumber, double *size, t_symbol **name);

/* Scripting names. The box under the name in the patcher, else the box a name path leads to:
 * steps parted by ":" ("sub::osc"), "parent" for the patcher above, a leading ":" for a patcher
 * by its global name, "name.N" for voice N of a polyphonic box. A path ending in an attribute of
 * a box that holds no patcher gives that box and the attribute's name in *attrname. Null when
 * nothing is found. The pointers may be null. */
RUX_API t_object *jpatcher_resolvebox(t_object *patcher, t_symbol *name, t_symbol **attrname);
/* The same, also giving the patcher that holds the box (or the patcher a "parent" or global
 * path names). */
RUX_API t_object *jpatcher_resolvebox_ex(t_object *patcher, t_symbol *name, t_symbol **attrname, t_object **holder);
/* The object of the box found: its inner object, else the box. */
RUX_API t_object *jpatcher_resolveobj(t_object *patcher, t_symbol *name, t_symbol **attrname);
/* The patcher a name or path names: a voice, the patcher a box holds, or the patcher of a
 * "parent" or global path. */
RUX_API t_object *jpatcher_resolvepatcher(t_object *patcher, t_symbol *name);
/* A scripting name no box of the patcher has: the name itself when free, else "name[1]",
 * "name[2]" ... */
RUX_API t_symbol *jpatcher_uniqueboxname(t_object *patcher, t_symbol *name);

/* The box of the patcher whose "id" is the symbol, or null. */
RUX_API t_object *jpatcher_getboxbyid(t_object *patcher, t_symbol *id);
/* The patcher that holds this one: the patcher of the box that holds it, else what the object
 * that owns it answers to "parentpatcher"; null for a top-level patcher. */
RUX_API t_object *jpatcher_getparentpatcher(t_object *patcher);
/* The outermost patcher above this one, following parents; the patcher itself when it has no
 * parent. */
RUX_API t_object *jpatcher_gettoppatcher(t_object *patcher);

/* Accessors: each reads or writes the attribute its name ends in, through the attribute
 * interface (filters, setters and notifications run). Char getters answer the value
 * sign-extended; char setters pass the argument's low 8 bits, sign-extended; number setters pass
 * 32-bit floats; colour, rectangle, point and size members behave as object_attr_getcolor and
 * its kin (rux_uiconvert.h). Setters answer -1 for a null object. */
RUX_API long jpatcher_get_noedit(t_object *x);
RUX_API long jpatcher_get_dirty(t_object *x);
RUX_API t_rux_err jpatcher_set_locked(t_object *x, long c);
RUX_API t_rux_err jpatcher_set_dirty(t_object *x, long c);
RUX_API long jpatcher_get_count(t_object *x);
RUX_API t_symbol *jpatcher_get_title(t_object *x);
RUX_API t_symbol *jpatcher_get_name(t_object *x);
RUX_API t_symbol *jpatcher_get_filepath(t_object *x);
RUX_API t_symbol *jpatcher_get_filename(t_object *x);
RUX_API t_symbol *jpatcher_get_parentclass(t_object *x);
RUX_API t_symbol *jpatcher_get_ruxclass(t_object *x);
RUX_API t_rux_err jpatcher_set_title(t_object *x, t_symbol *s);
RUX_API t_object *jpatcher_get_box(t_object *x);
RUX_API t_object *jpatcher_get_firstobject(t_object *x);
RUX_API t_object *jpatcher_get_lastobject(t_object *x);
RUX_API t_object *jpatcher_get_firstline(t_object *x);
RUX_API t_object *jpatcher_get_firstview(t_object *x);
RUX_API t_object *jpatcher_get_controller(t_object *x);
RUX_API t_object *jpatcher_get_toppatcher(t_object *x);
RUX_API t_rux_err jpatcher_get_bgcolor(t_object *x, t_jrgba *c);
RUX_API t_rux_err jpatcher_set_bgcolor(t_object *x, const t_jrgba *c);
RUX_API t_rux_err jpatcher_get_rect(t_object *x, t_rect *r);
RUX_API t_rux_err jpatcher_set_rect(t_object *x, const t_rect *r);
/* 1 when x is a patcher (class "jpatcher"), else 0; 0 for null. */
RUX_API long jpatcher_is_patcher(t_object *x);
/* The two "gridsize" values; either output may be null. -1 for a null patcher or any other
 * count (outputs untouched). */
RUX_API t_rux_err jpatcher_get_gridsize(t_object *x, double *gridsizex, double *gridsizey);
RUX_API t_rux_err jpatcher_set_gridsize(t_object *x, double gridsizex, double gridsizey);
/* The patcher that holds x (jpatcher_getparentpatcher). */
RUX_API t_object *jpatcher_get_parentpatcher(t_object *x);
/* The file version the patcher was read from, sign-extended from 8 bits. */
RUX_API long jpatcher_get_fileversion(t_object *x);
/* The version of the patcher file format this runtime writes: 1. */
RUX_API long jpatcher_get_currentfileversion(void);
/* Always 1: colour is always in use. */
RUX_API long usecolor(void);

RUX_END_DECLS

#endif
