// File kinds: objects of the class "filekind" that group file formats under a user-level name,
// with a parent kind, child kinds and a folder that files of a child kind live in.
#pragma once

#include <vector>

#include "rux_filekind.h"

namespace rux {

// The kind of that name, or null.
t_object *filekind_find(t_symbol *name);
// The kind of that name, made when missing (null only when it cannot be made).
t_object *filekind_findormake(t_symbol *name);
// Fields of a kind: its name, its parent's name (the empty symbol for none), the
// show-extension flag, the defined folder name and the path id of that folder (0 when the name
// is empty or no such folder is in the search path).
t_symbol *filekind_name(t_object *kind);
t_symbol *filekind_parentname(t_object *kind);
char filekind_showextension(t_object *kind);
t_symbol *filekind_definedfoldername(t_object *kind);
short filekind_definedpath(t_object *kind);
std::vector<t_object *> filekind_children(t_object *kind);
// The kind that the format-to-kind table holds for the suffix and the type, or null.
t_object *filekind_forformat(t_symbol *suffix, t_fourcc type);

}  // namespace rux
