// The argument lists that evaluations receive: padded arguments with a fresh instance number,
// and the placeholder symbols "#0" to "#9".
#include <atomic>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_symbol.h"

namespace {

// Each padded argument list gets its own instance number (the argument numbered 0).
std::atomic<t_atom_long> g_instance{1000};

}  // namespace

extern "C" {

RUX_API t_atom *argpad(long ac, const t_atom *av, short *acout, t_atom *avout) {
    if (!avout) return nullptr;
    atom_setlong(avout, ++g_instance);
    long given = av && ac > 0 ? (ac < 9 ? ac : 9) : 0;
    for (long i = 0; i < given; ++i) avout[i + 1] = av[i];
    for (long i = given + 1; i < 10; ++i) atom_setlong(avout + i, 0);
    if (acout) *acout = 10;
    return avout;
}

RUX_API void crosshatch(t_atom *av) {
    if (!av) return;
    static const char *const names[10] = {"#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9"};
    for (int i = 0; i < 10; ++i) atom_setsym(av + i, gensym(names[i]));
}

}  // extern "C"
