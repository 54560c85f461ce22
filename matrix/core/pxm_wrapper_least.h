// The functions of the patcher-side object wrapper that the runtime reaches through the settings
// object's bridge methods, in their least form until the wrapper lands: no box wraps a library
// object yet, so each answers "none".
#pragma once

#include "rux_types.h"

namespace pxm {

// The library object a wrapper box holds: null.
void *obex_pxmob_get(void *box);
// Whether the selector names an attribute of the wrapper or its library object: 0.
long method_is_attr(void *box, t_symbol *s);
// The wrapper's attribute list: null.
void *obex_attrlist_get(void *box);
// The class extension of the box's class: null.
void *classex_get(void *box);
// Usurped and deferred calls of a wrapper box's methods: nothing to call.
void usurp_method(void *box, t_symbol *s, long ac, t_atom *av);
void defer_method(void *box, t_symbol *s, long ac, t_atom *av);

}  // namespace pxm
