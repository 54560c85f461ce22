/* Object defaults and patcher defaults.
 *
 * Patcher defaults are atom lists stored under a key for one patcher, or for every patcher
 * (the patcher (void *)-1); a patcher without its own value inherits that of the nearest
 * patcher above it ("parentpatcher"), and finally the value stored for every patcher. */
#ifndef RUX_DEFAULTS_H
#define RUX_DEFAULTS_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Stores a copy of the atoms (a negative count stores none), replacing an earlier value: 0. */
RUX_API t_rux_err patcher_setdefault(t_object *patcher, t_symbol *key, long argc, t_atom *argv);
/* The value for the patcher: 0 with the atoms copied into argv and their count in *argc, or -1
 * when there is none. *argc, when positive on entry, is the room of argv: no more atoms are
 * copied than it holds. */
RUX_API t_rux_err patcher_getdefault(t_object *patcher, t_symbol *key, long *argc, t_atom *argv);
/* Removes the patcher's own value: 0, or -1 when it has none. */
RUX_API t_rux_err patcher_removedefault(t_object *patcher, t_symbol *key);

RUX_END_DECLS

#endif
