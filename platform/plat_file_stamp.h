// What a file is now, kept to tell later whether it was replaced or written since: its device,
// node, size and the time of its last change to the nanosecond. A file replaced by a rename
// gets a new node; one written in place, a new time.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;

    bool operator==(const FileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// The named file as it is now, following symbolic links; `exists` false when there is none.
FileStamp file_stamp(const std::string &name);

}  // namespace plat
