// What every fuzz target needs: the runtime started once with its console quiet, and for the
// targets that read files, a private folder known to the path table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rux.h"
#include "app/main.h"
#include "platform/plat_file.h"
#include "system/path.h"
#include "tools/console.h"

namespace ruxfuzz {

inline void start() {
    main_startup();
    rux::console_setecho(false);
}

struct Folder {
    std::string name;  // empty when it could not be made
    short path = 0;
};

// Made on first use (mode 0700) and removed with everything in it when the program ends.
inline const Folder &folder() {
    static const Folder *made = [] {
        auto *f = new Folder;  // kept past the static destructors: the removal at exit reads it
        f->name = plat::private_temp_folder("rux-fuzz");
        if (!f->name.empty()) {
            f->path = rux::pathtable_idfor(f->name);
            std::atexit([] { plat::folder_remove_all(folder().name); });
        }
        return f;
    }();
    return *made;
}

// Writes the bytes as the file `leaf` of the private folder: false when it cannot.
inline bool write_file(const char *leaf, const uint8_t *data, size_t size) {
    if (folder().name.empty()) return false;
    FILE *f = std::fopen((folder().name + "/" + leaf).c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace ruxfuzz
