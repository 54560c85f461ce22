// Frees what the JSON reader gives: a dictionary frees its own values, and the atom arrays the
// reader makes own theirs.
#pragma once

#include "rux.h"

namespace ruxtest {

inline void free_json_value(t_atom &a) {
    if (a.a_type != A_OBJ || !a.a_w.w_obj) return;
    object_free(a.a_w.w_obj);
    a.a_type = A_NOTHING;
}

}  // namespace ruxtest
