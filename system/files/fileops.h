// Resolution of (folder, name) pairs to files, shared by the file operations.
#pragma once

#include <cstdint>
#include <string>

#include "rux_path.h"
#include "platform/plat_file.h"

namespace rux {

// A file or folder that exists.
struct FileRecord {
    bool folder = false;
    short pathid = 0;      // the folder that holds it, as asked
    std::string fullname;  // absolute native name
    plat::FileStat stat;   // what the one look at it found (its dates among them)
};

// Resolves `name` inside folder `path` (negative or 0); false when either does not exist.
bool path_resolve(short path, const char *name, FileRecord &rec);

// Copies a text into a caller's buffer of `size` bytes, always terminated.
void path_copyout(const std::string &text, char *dst, size_t size);

// Seconds since 1970 as the 32-bit count of seconds since 1904-01-01.
uint32_t path_date_from_unix(int64_t seconds);

}  // namespace rux
