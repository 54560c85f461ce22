// The constructors of print, error and picture, and the start-up of the picture class.
#pragma once

#include "rux_types.h"

namespace rux {

void *print_new(t_symbol *s, long ac, t_atom *av);
void *error_new(long on);
void *picture_new(t_symbol *s, long ac, t_atom *av);
// Registers the class "picture" in "nobox" (object system start-up).
void picture_initclass();

}  // namespace rux
