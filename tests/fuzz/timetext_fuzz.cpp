// Fuzz target: times written as text in documents ("4n", "1.2.240", "00:01:02.5", "500 ms"...),
// read as atoms and parsed against a transport with each flag, then formatted in the unit they
// were given in.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_itm.h"

// Turns the input into atoms through a binbuf, parses them against the global transport and
// formats the result back in the unit the parser reported. The first byte picks the flag used both
// ways, and the remaining bytes are the text.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 1 << 12) return 0;
    const long flags[] = {0, ITM_FLAG_POSITIVE, ITM_FLAG_FIXED, ITM_FLAG_NOUNITS};
    // A first byte of 6 picks index 2, ITM_FLAG_FIXED.
    const long flag = flags[data[0] % 4];
    ruxfuzz::Exact text(data + 1, size - 1);
    t_binbuf *b = binbuf_new();
    char *p = text.data();
    binbuf_text(b, &p, static_cast<long>(text.size()));
    long ac = 0;
    t_atom *av = nullptr;
    {
        long ti = 0, vo = 0;
        t_atom a;
        // Keeps at most 64 atoms, growing the array by one each time; a 65th is fetched but
        // dropped.
        while (binbuf_getatom(b, &ti, &vo, &a) == 0 && ac < 64) {
            av = reinterpret_cast<t_atom *>(
                sysmem_resizeptr(reinterpret_cast<char *>(av), static_cast<t_ptr_size>((ac + 1) * sizeof(t_atom))));
            if (!av) std::abort();
            av[ac++] = a;
        }
    }
    t_itm *itm = itm_getglobal();
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu{};
    char bbugiven = 0;
    if (itm_parse(itm, ac, av, flag, &ticks, &ms, &unit, &bbu, &bbugiven) == 0 && unit) {
        long outc = 0;
        t_atom *outv = nullptr;
        // Times that are infinite or not a number are not formatted, and outv is freed only after
        // a successful format.
        if (std::isfinite(ms) && std::isfinite(ticks) && itm_format(itm, ms, ticks, flag, unit, &outc, &outv) == 0)
            sysmem_freeptr(reinterpret_cast<char *>(outv));
    }
    sysmem_freeptr(reinterpret_cast<char *>(av));
    freeobject(b);
    rux::console_pending_clear();
    return 0;
}
