// Messages to the control object "rux", as a patcher's "; rux ..." sends them.
#pragma once

#include <vector>

#include "rux.h"
#include "common/test_atoms.h"

namespace ruxtest {

inline t_object *rux_control() { return static_cast<t_object *>(gensym("rux")->thing); }

inline void send_control(const char *selector, std::vector<t_atom> args = {}) {
    typedmess(rux_control(), gensym(selector), static_cast<long>(args.size()), args.data());
}

}  // namespace ruxtest
