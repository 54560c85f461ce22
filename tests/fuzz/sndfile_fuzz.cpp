// Fuzz target: the sound-file header reader, on bytes written to a file and read as each of the
// header types. Whatever it accepts must give a sample size and a channel count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_sndfile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16 || ruxfuzz::folder().name.empty()) return 0;
    if (!ruxfuzz::write_file("s", data, size)) std::abort();
    const t_fourcc types[] = {FOURCC('A', 'I', 'F', 'F'), FOURCC('A', 'I', 'F', 'C'), FOURCC('W', 'A', 'V', 'E'),
                              FOURCC('.', 'W', 'A', 'V'), FOURCC('N', 'x', 'T', 'S'), FOURCC('U', 'L', 'A', 'W')};
    for (t_fourcc type : types) {
        t_sndfile_info info{};
        if (sndfile_info("s", ruxfuzz::folder().path, type, &info) == 0) {
            if (info.channels <= 0 || info.samplesize <= 0) std::abort();
        }
        if (info.instrument) sysmem_freeptr(info.instrument);
        if (info.markers) sysmem_freeptr(info.markers);
    }
    rux::console_pending_clear();
    return 0;
}
