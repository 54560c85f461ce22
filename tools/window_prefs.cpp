/*
 * Reads rectangle and font preferences from atoms into variables the caller owns, and gives a font
 * size back as a whole number. Too few atoms leave the variable unchanged.
 */
#include "tools/window_prefs.h"

#include <limits>

#include "patcher/interface/classattr.h"

namespace rux {

bool prefs_takerect(long ac, const t_atom *av, double out[4]) {
    if (ac < 4 || !av) return false;
    for (int i = 0; i < 4; ++i)
        if (av[i].a_type != A_LONG && av[i].a_type != A_FLOAT) return false;
    for (int i = 0; i < 4; ++i) out[i] = atom_getfloat(av + i);
    return true;
}

t_rux_err prefs_setfontname(t_symbol **name, long ac, const t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    *name = av->a_type == A_SYM ? av->a_w.w_sym : gensym("");
    return RUX_ERR_NONE;
}

t_rux_err prefs_givefontsize(double size, long *ac, t_atom **av) {
    constexpr double most = static_cast<double>(std::numeric_limits<t_atom_long>::max());
    // A 64-bit long's largest value becomes 2^63 as a double, which no longer fits, so >= catches
    // it before the cast. A size of 12.9 reads as 12.
    return attr_give_long(ac, av, size >= most ? std::numeric_limits<t_atom_long>::max() : static_cast<t_atom_long>(size));
}

t_rux_err prefs_setfontsize(double *size, long ac, const t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    const double value = atom_getfloat(av);
    if (value > 0) *size = value;
    return RUX_ERR_NONE;
}

}  // namespace rux
