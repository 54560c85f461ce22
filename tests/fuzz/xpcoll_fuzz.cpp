// Fuzz target: the collective reader, over the bytes as an open memory file. Whatever directory
// it accepts must give entries whose data lies inside the file, and every entry must open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_xpcoll.h"
#include "system/paths/xpcoll.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    // The memory file reads the bytes where they are: give it a block of its own.
    ruxfuzz::Exact bytes(data, size);
    t_sysfile *file = nullptr;
    if (sysfile_openptrsize(bytes.data(), static_cast<t_ptr_size>(size), PATH_READ_PERM, &file) != 0 || !file) return 0;
    t_xpcoll *x = xpcoll_opensysfile("fuzz.vqf", FOURCC('v', 'q', '@', 'c'), file, 0, 0, 0);
    if (x) {
        xpcoll_reference(x);  // held while its entries are read; each open entry holds it too
        for (t_xpcentry *e : rux::xpcoll_entries(x)) {
            if (static_cast<uint64_t>(e->offset) + e->size > size) std::abort();
            t_sysfile *f = nullptr;
            if (rux::xpcentry_open(e, &f) == 0 && f) {
                char buffer[64];
                t_ptr_size n = sizeof buffer;
                sysfile_read(f, &n, buffer);
                sysfile_close(f);
            }
        }
        xpcoll_dereference(x);
    }
    rux::console_pending_clear();
    return 0;
}
