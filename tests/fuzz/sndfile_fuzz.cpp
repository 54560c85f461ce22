// Fuzz target: the sound-file header reader, on bytes written to a file and read as each of the
// header types. Whatever it accepts must give a sample size and a channel count.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rux.h"
#include "rux_sndfile.h"
#include "app/main.h"
#include "platform/plat_file.h"
#include "system/path.h"
#include "tools/console.h"

namespace {

std::string g_folder;
short g_path = 0;

bool write_file(const std::string &name, const uint8_t *data, size_t size) {
    FILE *f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    main_startup();
    rux::console_setecho(false);
    g_folder = plat::private_temp_folder("sndfile-fuzz");
    std::atexit([] { plat::folder_remove_all(g_folder); });
    g_path = rux::pathtable_idfor(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16 || g_folder.empty()) return 0;
    if (!write_file(g_folder + "/s", data, size)) std::abort();
    const t_fourcc types[] = {FOURCC('A', 'I', 'F', 'F'), FOURCC('A', 'I', 'F', 'C'), FOURCC('W', 'A', 'V', 'E'),
                              FOURCC('.', 'W', 'A', 'V'), FOURCC('N', 'x', 'T', 'S'), FOURCC('U', 'L', 'A', 'W')};
    for (t_fourcc type : types) {
        t_sndfile_info info{};
        if (sndfile_info("s", g_path, type, &info) == 0) {
            if (info.channels <= 0 || info.samplesize <= 0) std::abort();
        }
        if (info.instrument) sysmem_freeptr(info.instrument);
        if (info.markers) sysmem_freeptr(info.markers);
    }
    rux::console_pending_clear();
    return 0;
}
