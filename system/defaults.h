// Object defaults: the user's stored defaults of class attributes, as the kernel asks for them.
#pragma once

#include "rux_types.h"

extern "C" {
// The first atom of the user's default for the class's attribute: 0, or -1 when there is none.
// The class name "newex" is looked up as "newobj".
t_rux_err defaults_getclassattr(t_symbol *classname, t_symbol *attrname, t_atom *value);
// Hands a class attribute with a "defaultname" to the defaults store.
void defaults_classaddattr(t_class *c, t_object *attr);
}
