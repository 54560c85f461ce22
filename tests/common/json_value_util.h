// Frees what the JSON reader gives: a dictionary frees its own values, an atom array does not,
// so the objects an array holds are freed with it.
#pragma once

#include "rux.h"
#include "rux_atomarray.h"

namespace ruxtest {

inline void free_json_value(t_atom &a) {
    if (a.a_type != A_OBJ || !a.a_w.w_obj) return;
    if (object_classname(a.a_w.w_obj) == gensym("atomarray")) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(a.a_w.w_obj), &ac, &av);
        for (long i = 0; i < ac; ++i) free_json_value(av[i]);
    }
    object_free(a.a_w.w_obj);
    a.a_type = A_NOTHING;
}

}  // namespace ruxtest
