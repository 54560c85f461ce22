// Fuzz target: the binbuf text tokenizer in both modes, and the writer on whatever it read. The
// text written from the atoms must read back as the same atoms.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rux.h"
#include "app/main.h"
#include "kernel/binbuf.h"
#include "tools/console.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    main_startup();
    rux::console_setecho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    t_binbuf *b = binbuf_new();
    t_binbuf *again = binbuf_new();
    t_handle h = sysmem_newhandle(0);
    for (bool legacy : {false, true}) {
        bool before = rux::readatom_setlegacymode(legacy);
        std::string copy = text;
        char *p = copy.data();
        binbuf_addtext(b, &p, static_cast<long>(copy.size()));
        p = copy.data();
        if (binbuf_text(b, &p, static_cast<long>(copy.size())) != 0) std::abort();
        rux::readatom_setlegacymode(false);
        t_ptr_size written = 0;
        if (binbuf_totext(b, h, &written) != 0) std::abort();
        // The first mode reads the writer's text back as the same atoms.
        std::string out(*h, written);
        char *q = out.data();
        if (binbuf_text(again, &q, static_cast<long>(out.size())) != 0) std::abort();
        if (all_finite(b) && atoms_of(again) != atoms_of(b)) {
            std::fprintf(stderr, "text:\n%s\nread back:\n%s\nexpected:\n%s\n", out.c_str(), atoms_of(again).c_str(),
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
