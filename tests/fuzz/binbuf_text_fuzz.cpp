// Fuzz target: the binbuf text tokenizer in both modes, and the writer on whatever it read. The
// text written from the atoms must read back as the same atoms.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "kernel/text/binbuf.h"

namespace {

// Infinite floats (from numbers beyond the float range) are written as "inf", which reads back
// as a symbol: such binbufs are not compared.
bool all_finite(t_binbuf *b) {
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(b, &t, &v, &a) == 0)
        if (a.a_type == A_FLOAT && !std::isfinite(a.a_w.w_float)) return false;
    return true;
}

std::string atoms_of(t_binbuf *b) {
    long t = 0, v = 0;
    t_atom a;
    std::string out;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        out += std::to_string(a.a_type);
        out += a.a_type == A_FLOAT ? std::to_string(a.a_w.w_float) : std::string(atom_string(&a));
        out += '\n';
    }
    return out;
}

// The same atoms; floats need only agree to the text's six decimals and the writer's display
// correction (2.9999 is written 3.).
bool same_atoms(t_binbuf *x, t_binbuf *y) {
    long tx = 0, vx = 0, ty = 0, vy = 0;
    t_atom a, b;
    for (;;) {
        bool endx = binbuf_getatom(x, &tx, &vx, &a) != 0, endy = binbuf_getatom(y, &ty, &vy, &b) != 0;
        if (endx || endy) return endx && endy;
        if (a.a_type != b.a_type) return false;
        if (a.a_type == A_FLOAT) {
            double fa = a.a_w.w_float, fb = b.a_w.w_float;
            if (std::fabs(fa - fb) > 1e-3 * std::fmax(1.0, std::fabs(fa))) return false;
        } else if (std::string(atom_string(&a)) != atom_string(&b)) {
            return false;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    t_binbuf *b = binbuf_new();
    t_binbuf *again = binbuf_new();
    t_handle h = sysmem_newhandle(0);
    for (bool legacy : {false, true}) {
        bool before = rux::readatom_setlegacymode(legacy);
        ruxfuzz::Exact copy(data, size);
        char *p = copy.data();
        binbuf_addtext(b, &p, static_cast<long>(copy.size()));
        ruxfuzz::Exact again_copy(data, size);
        p = again_copy.data();
        if (binbuf_text(b, &p, static_cast<long>(again_copy.size())) != 0) std::abort();
        rux::readatom_setlegacymode(false);
        t_ptr_size written = 0;
        if (binbuf_totext(b, h, &written) != 0) std::abort();
        // The first mode reads the writer's text back as the same atoms.
        ruxfuzz::Exact out(*h, written);
        char *q = out.data();
        if (binbuf_text(again, &q, static_cast<long>(out.size())) != 0) std::abort();
        if (all_finite(b) && !same_atoms(again, b)) {
            std::fprintf(stderr, "text:\n%s\nread back:\n%s\nexpected:\n%s\n", std::string(out.data(), out.size()).c_str(),
                         atoms_of(again).c_str(),
                         atoms_of(b).c_str());
            std::abort();
        }
        rux::readatom_setlegacymode(before);
        rux::console_pending_clear();
    }
    sysmem_freehandle(h);
    freeobject(again);
    freeobject(b);
    return 0;
}
