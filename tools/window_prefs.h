// What the service windows' font and rectangle preferences share: reading a rectangle from atoms,
// and the font name and size kept in variables of the window's own.
#pragma once

#include "rux_atom.h"
#include "rux_symbol.h"

namespace rux {

// Four numbers from the atoms into out; false (out unchanged) for fewer than four or a
// non-number.
bool prefs_takerect(long ac, const t_atom *av, double out[4]);
// A font name preference's setter: a value that is not a symbol sets the empty symbol.
t_rux_err prefs_setfontname(t_symbol **name, long ac, const t_atom *av);
// A font size preference read as a whole number; a size beyond a long's range reads as the
// largest long.
t_rux_err prefs_givefontsize(double size, long *ac, t_atom **av);
// A font size preference's setter: a size of 0 or less leaves it.
t_rux_err prefs_setfontsize(double *size, long ac, const t_atom *av);

}  // namespace rux
