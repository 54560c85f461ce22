// A patcher of the given rectangle for the benchmarks; with `setrect` its window rectangle too.
#pragma once

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"

inline t_object *bench_newpatcher(double x, double y, double width, double height, bool setrect = false) {
    t_atom av[4];
    atom_setfloat(av, x);
    atom_setfloat(av + 1, y);
    atom_setfloat(av + 2, width);
    atom_setfloat(av + 3, height);
    t_object *patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, av));
    if (patcher && setrect) object_attr_setvalueof(patcher, gensym("rect"), 4, av);
    return patcher;
}
