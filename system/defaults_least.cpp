// The least form of the object defaults: no store exists yet, so no class attribute has a user
// default and nothing is recorded.
#include "system/defaults.h"

extern "C" {

t_rux_err defaults_getclassattr(t_symbol *, t_symbol *, t_atom *) { return RUX_ERR_GENERIC; }

void defaults_classaddattr(t_class *, t_object *) {}

}  // extern "C"
