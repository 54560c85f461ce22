// Atoms written briefly in tests: L a long, F a float, S a symbol.
#pragma once

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"

namespace ruxtest {

inline t_atom L(t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; }
inline t_atom F(double v) { t_atom a; atom_setfloat(&a, v); return a; }
inline t_atom S(const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; }
inline t_atom S(const std::string &v) { return S(v.c_str()); }

// The atoms of a text, read as an object box reads its text (semicolons left out).
inline std::vector<t_atom> text_atoms(const std::string &text) {
    std::vector<t_atom> atoms;
    t_binbuf *b = binbuf_new();
    std::string copy(text);
    char *p = copy.data();
    binbuf_text(b, &p, static_cast<long>(copy.size()));
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(b, &t, &v, &a) == 0)
        if (a.a_type != A_SEMI) atoms.push_back(a);
    freeobject(b);
    return atoms;
}

}  // namespace ruxtest
