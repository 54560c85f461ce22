// Atoms written briefly, and binbufs filled and read back as text, for the binbuf and
// evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "common/test_atoms.h"
#include "kernel/text/binbuf.h"

namespace binbuftest {

using ruxtest::F;
using ruxtest::L;
using ruxtest::S;
inline t_atom SEMI() { t_atom a; a.a_type = A_SEMI; a.a_w.w_obj = nullptr; return a; }
inline t_atom COMMA() { t_atom a; a.a_type = A_COMMA; a.a_w.w_obj = nullptr; return a; }
inline t_atom D(t_atom_long n) { t_atom a; atom_setlong(&a, n); a.a_type = A_DOLLAR; return a; }
inline t_atom DS(const char *v) { t_atom a = S(v); a.a_type = A_DOLLSYM; return a; }

// The binbuf's atoms as "type:text" words, floats with six decimals.
inline std::string contents(t_binbuf *b) {
    long t = 0, v = 0;
    t_atom a;
    std::string out;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        if (!out.empty()) out += ' ';
        out += std::to_string(a.a_type) + ":";
        out += a.a_type == A_FLOAT ? std::to_string(a.a_w.w_float) : atom_string(&a);
    }
    return out;
}

// Puts atoms into a binbuf without any conversion.
inline void fill(t_binbuf *b, std::vector<t_atom> atoms) {
    rux::binbuf_clear(b);
    ASSERT_EQ(rux::binbuf_addatoms(b, static_cast<long>(atoms.size()), atoms.data(), true, false), 0);
}

}  // namespace binbuftest
