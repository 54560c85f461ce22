// Atoms written briefly in tests: L a long, F a float, S a symbol.
#pragma once

#include "rux_atom.h"
#include "rux_symbol.h"

namespace ruxtest {

inline t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
inline t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
inline t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }

}  // namespace ruxtest
