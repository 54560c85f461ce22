/*
 * Takes a stamp with one statx call, so that its fields all describe the same file; any error
 * answers the empty stamp.
 */
#include "platform/plat_file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace plat {

FileStamp file_stamp(const std::string &name) {
    FileStamp st;
    struct statx sx;
    if (statx(AT_FDCWD, name.c_str(), 0, STATX_BASIC_STATS, &sx) != 0) return st;
    st.exists = true;
    // Device 8:1 becomes 0x800000001.
    st.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    st.inode = sx.stx_ino;
    st.size = sx.stx_size;
    st.seconds = sx.stx_mtime.tv_sec;
    st.nanoseconds = sx.stx_mtime.tv_nsec;
    return st;
}

}  // namespace plat
