/*
 * Answers the wrapper queries with null or 0 and ignores usurped and deferred calls, reading none
 * of their arguments.
 */
#include "matrix/core/pxm_wrapper_least.h"

namespace pxm {

void *obex_pxmob_get(void *) { return nullptr; }

long method_is_attr(void *, t_symbol *) { return 0; }

void *obex_attrlist_get(void *) { return nullptr; }

void *classex_get(void *) { return nullptr; }

void usurp_method(void *, t_symbol *, long, t_atom *) {}

void defer_method(void *, t_symbol *, long, t_atom *) {}

}  // namespace pxm
