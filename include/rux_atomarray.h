/* Atom arrays: objects of the class "atomarray" that own a growable atom list, so that a list
 * can travel inside dictionaries, attributes and atoms. */
#ifndef RUX_ATOMARRAY_H
#define RUX_ATOMARRAY_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

typedef struct t_atomarray {
    t_object ob;
    t_atom_long ac;
    t_atom *av; /* ac atoms from sysmem_newptr, or null */
    long owns;  /* non-zero: the objects its atoms hold are the array's and go when it is freed */
} t_atomarray;

RUX_API t_atomarray *atomarray_new(long ac, const t_atom *av);
/* Results: 0, or -1 for a null argument, an index out of range or exhausted memory. */
RUX_API t_rux_err atomarray_setatoms(t_atomarray *x, long ac, const t_atom *av);
/* The array's own count and list (no copy). */
RUX_API t_rux_err atomarray_getatoms(t_atomarray *x, long *ac, t_atom **av);
/* A copy under the convention of lists handed to a callee. */
RUX_API t_rux_err atomarray_copyatoms(t_atomarray *x, long *ac, t_atom **av);
RUX_API t_rux_err atomarray_getindex(t_atomarray *x, long index, t_atom *av);
RUX_API t_atom_long atomarray_getsize(t_atomarray *x);
RUX_API t_atomarray *atomarray_duplicate(t_atomarray *x);
/* Like atomarray_duplicate, with every object atom replaced by the object's clone; the copy owns
 * the clones and frees them with itself. */
RUX_API t_atomarray *atomarray_clone(t_atomarray *x);
/* Drops the atoms; objects they hold are left to their owners, also in an array that owns them. */
RUX_API void atomarray_clear(t_atomarray *x);
RUX_API void atomarray_appendatom(t_atomarray *x, const t_atom *a);
RUX_API void atomarray_appendatoms(t_atomarray *x, long ac, const t_atom *av);
RUX_API void atomarray_chuckindex(t_atomarray *x, long index);
/* Calls fun(atom pointer, arg) for each atom in order. */
RUX_API void atomarray_funall(t_atomarray *x, t_method fun, void *arg);

RUX_END_DECLS

#endif
