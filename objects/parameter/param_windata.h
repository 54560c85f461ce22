// The list box of the "Parameter Objects" window.
#pragma once

#include "rux_object.h"
#include "objects/parameter/param_internal.h"

namespace rux {

void param_windata_initclass();
// The list box's data view, or null when the object is no list box.
t_object *param_windata_dataview(t_object *listbox);
// Whether the parameter is a row of the list box and enabled.
bool param_windata_rowenabled(t_object *listbox, t_param_object *p);

}  // namespace rux
