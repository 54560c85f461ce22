// The named-surface table: surfaces loaded from files, filed under "<file name>_<path id>" so
// that every user of one picture shares one surface. The table holds no reference.
#pragma once

#include "rux_types.h"

struct t_jsurface;

namespace rux::graphics {

t_jsurface *surface_table_lookup(t_symbol *name);
void surface_table_store(t_symbol *name, t_jsurface *s);
// Removes the entry when it still files this surface.
void surface_table_remove(t_symbol *name, t_jsurface *s);

}  // namespace rux::graphics
