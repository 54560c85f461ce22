/* Reading and writing atoms with the library's conventions: a missing or mistyped atom reads as
 * a neutral value instead of failing. */
#ifndef PXM_ATOM_H
#define PXM_ATOM_H

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* A long's value, a float's truncated toward zero; 0 otherwise. */
PXM_API t_atom_long pxm_atom_getlong(const t_atom *a);
/* A number's value; 0 otherwise. */
PXM_API t_atom_float pxm_atom_getfloat(const t_atom *a);
/* A symbol atom's symbol; the empty symbol otherwise (never null). */
PXM_API t_symbol *pxm_atom_getsym(const t_atom *a);
/* An object atom's pointer; null otherwise. */
PXM_API void *pxm_atom_getobj(const t_atom *a);
/* A colour component 0..255: a long as it is, a float times 255 truncated, then clamped; 0
 * for other atoms. */
PXM_API t_atom_long pxm_atom_getcharfix(const t_atom *a);

/* 0, or PXM_ERR_INVALID_PTR for a null atom. */
PXM_API t_pxm_result pxm_atom_setlong(t_atom *a, t_atom_long v);
PXM_API t_pxm_result pxm_atom_setfloat(t_atom *a, double v);
PXM_API t_pxm_result pxm_atom_setsym(t_atom *a, t_symbol *s);
PXM_API t_pxm_result pxm_atom_setobj(t_atom *a, void *o);

/* The atom at `index` of the list, read as above: 0, or PXM_ERR_GENERIC (and `out` untouched)
 * when out or the atoms are null or the index lies outside the list. */
PXM_API t_pxm_result pxm_atom_arg_getlong(t_atom_long *out, long index, long ac, const t_atom *av);
PXM_API t_pxm_result pxm_atom_arg_getfloat(float *out, long index, long ac, const t_atom *av);
PXM_API t_pxm_result pxm_atom_arg_getdouble(double *out, long index, long ac, const t_atom *av);
PXM_API t_pxm_result pxm_atom_arg_getsym(t_symbol **out, long index, long ac, const t_atom *av);

PXM_END_DECLS

#endif
