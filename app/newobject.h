// Box creation from text and attributes from dictionaries, for the shell's own callers.
#pragma once

#include "rux_newobject.h"

// An object box typed with `text` ("metro 100"), or, for a text starting with "newobj", the
// attribute text as it is; the new box or null.
t_object *newobject_fromstring(const char *text, t_object *patcher);

// Sets the attribute from the entry of its own name; else from the first entry (in the order
// of the dictionary's keys) whose atoms fit the attribute's style and current value. The result
// of setting it, or -1 when no entry fits.
long object_attr_setfromdictionary(t_dictionary *d, t_object *x, t_symbol *attrname);
