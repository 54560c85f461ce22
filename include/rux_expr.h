/* Expressions: compiled once from atoms, evaluated over up to nine inputs ($i1..$i9 integers,
 * $f1..$f9 floats, $s1..$s9 symbols naming tables). */
#ifndef RUX_EXPR_H
#define RUX_EXPR_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Compiles the atoms as an expression and writes the kind of each of the nine inputs into the
 * type field of `types` (when given): 0 unused, 1 $i, 2 $f, 3 $s, 4 $~. The expression object
 * (free it with freeobject), or null after posting why it does not compile. */
RUX_API void *expr_new(long argc, t_atom *argv, t_atom *types);
/* Evaluates with the atoms as inputs 1 to argc (an atom whose type differs from its input's
 * leaves that input as it was; inputs past argc become 0) and writes the result. 1, or 0 when the
 * evaluation fails or `x` is not an expression object. */
RUX_API short expr_eval(void *x, long argc, t_atom *argv, t_atom *result);

RUX_END_DECLS

#endif
