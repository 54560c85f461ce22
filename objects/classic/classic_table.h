// The classic object table: the object maker's constructors, one per classic object name.
#pragma once

#include "rux_types.h"

namespace rux {

// Adds the whole table, in its order, to the object maker's class, which the caller has begun
// (between oldclass_begin and oldclass_finish of "#N").
void classic_objects_setup();

// Loading by name, the maker's fallback for names not in the table: the new object, or null.
void *classic_loadbyname(t_symbol *name, long ac, t_atom *av);
// Clears the folder and file type that the next loading by name would use.
void classic_clearloadpath();
// Loads a patcher file found by name, with the atoms as its arguments.
void classic_nameload(t_symbol *name, long ac, t_atom *av, bool visible, bool newcopy);

}  // namespace rux
