// Fuzz target: the reader of the binary binbuf form. Whatever it reads must write back and read
// again as the same atoms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "kernel/text/binbuf.h"
#include "kernel/memory/sysmem.h"

namespace {

std::string atoms_of(t_binbuf *b) {
    long t = 0, v = 0;
    t_atom a;
    std::string out;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        out += std::to_string(a.a_type);
        if (a.a_type == A_FLOAT) {
            uint32_t bits;
            std::memcpy(&bits, &a.a_w.w_float, 4);
            out += std::to_string(bits);
        } else {
            out += atom_string(&a);
        }
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    // A handle record over an exact copy: the reader reads the handle's data where it lies.
    ruxfuzz::Exact bytes(data, size);
    rux::t_sysmem_handle record{bytes.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(size), 0};
    t_handle h = reinterpret_cast<t_handle>(&record);
    t_binbuf *b = binbuf_new();
    short result = rux::binbuf_readbinaryhandle(b, h, static_cast<long>(size));
    if (result == 0 && !ruxfuzz::folder().name.empty()) {
        t_binbuf *back = binbuf_new();
        if (binbuf_write(b, "f.ruxb", ruxfuzz::folder().path, 1) != 0) std::abort();
        if (binbuf_read(back, "f.ruxb", ruxfuzz::folder().path, 1) != 0) std::abort();
        if (atoms_of(back) != atoms_of(b)) std::abort();
        freeobject(back);
    }
    // The length given bounds the reader: a shorter view reads a prefix of the atoms.
    t_binbuf *prefix = binbuf_new();
    rux::binbuf_readbinaryhandle(prefix, h, static_cast<long>(size / 2));
    freeobject(prefix);
    freeobject(b);
    rux::console_pending_clear();
    return 0;
}
