/* Attributes of library objects. The library's attribute classes ("pxm_attribute",
 * "pxm_attr_offset", "pxm_attr_offset_array") and filters ("pxm_attr_filter_clip",
 * "pxm_attr_filter_proc") are made with pxm_object_new and speak the runtime's attribute
 * messages. The typed accessors below read and write an attribute of any object by name; an
 * object without an attribute object of that name is asked by message instead ("get<name>" for
 * reading, the name itself for writing). */
#ifndef PXM_ATTR_H
#define PXM_ATTR_H

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

PXM_API t_pxm_result pxm_attr_setlong(void *x, t_symbol *s, t_atom_long c);
PXM_API t_pxm_result pxm_attr_setfloat(void *x, t_symbol *s, float c);
PXM_API t_pxm_result pxm_attr_setsym(void *x, t_symbol *s, t_symbol *c);
/* 0, 0.0 or null when nothing could be read. */
PXM_API t_atom_long pxm_attr_getlong(void *x, t_symbol *s);
PXM_API float pxm_attr_getfloat(void *x, t_symbol *s);
PXM_API t_symbol *pxm_attr_getsym(void *x, t_symbol *s);

PXM_API t_pxm_result pxm_attr_setlong_array(void *x, t_symbol *s, long count, const t_atom_long *vals);
PXM_API t_pxm_result pxm_attr_setfloat_array(void *x, t_symbol *s, long count, const float *vals);
PXM_API t_pxm_result pxm_attr_setdouble_array(void *x, t_symbol *s, long count, const double *vals);
PXM_API t_pxm_result pxm_attr_setchar_array(void *x, t_symbol *s, long count, const unsigned char *vals);
PXM_API t_pxm_result pxm_attr_setsym_array(void *x, t_symbol *s, long count, t_symbol **vals);
/* Each copies at most `max` values and answers the attribute's whole count, which may be
 * larger. */
PXM_API long pxm_attr_getlong_array(void *x, t_symbol *s, long max, t_atom_long *vals);
PXM_API long pxm_attr_getfloat_array(void *x, t_symbol *s, long max, float *vals);
PXM_API long pxm_attr_getdouble_array(void *x, t_symbol *s, long max, double *vals);
PXM_API long pxm_attr_getchar_array(void *x, t_symbol *s, long max, unsigned char *vals);
PXM_API long pxm_attr_getsym_array(void *x, t_symbol *s, long max, t_symbol **vals);

/* Filters on an attribute object's get or set path: 0, or PXM_ERR_GENERIC when the attribute is
 * null or the filter cannot be made. A procedure filter is called proc(owner, attribute, count,
 * atoms) and changes the atoms in place. pxm_attr_addfilter_clip_scale sets the scaling on the
 * set path and its inverse on the get path. */
PXM_API t_pxm_result pxm_attr_addfilterset_proc(void *attr, t_method proc);
PXM_API t_pxm_result pxm_attr_addfilterget_proc(void *attr, t_method proc);
PXM_API t_pxm_result pxm_attr_addfilterset_clip(void *attr, double min, double max, long usemin, long usemax);
PXM_API t_pxm_result pxm_attr_addfilterget_clip(void *attr, double min, double max, long usemin, long usemax);
PXM_API t_pxm_result pxm_attr_addfilterset_clip_scale(void *attr, double scale, double min, double max,
                                                      long usemin, long usemax);
PXM_API t_pxm_result pxm_attr_addfilterget_clip_scale(void *attr, double scale, double min, double max,
                                                      long usemin, long usemax);
PXM_API t_pxm_result pxm_attr_addfilter_clip(void *attr, double min, double max, long usemin, long usemax);
PXM_API t_pxm_result pxm_attr_addfilter_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                                   long usemax);

PXM_END_DECLS

#endif
