// Files and folders of the platform: POSIX calls on absolute UTF-8 names. Every function that
// can fail answers 0 for success or the platform's error number (errno).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct FileStat {
    bool exists = false;
    bool folder = false;
    bool regular = false;  // a plain file: no folder, pipe, device or socket
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = 0;  // seconds since 1970-01-01 UTC
    int64_t modified_ns = 0;  // the nanoseconds within that second
    int64_t created = 0;   // the file's birth time where the file system keeps one, else `modified`
};

// Information on the named file or folder, following symbolic links.
FileStat file_stat(const std::string &name);

// The names of a folder's entries, "." and ".." left out; false when it cannot be listed. With
// `stop`, `stop` is asked after every kListingBatch entries read: once it answers true the
// listing ends there, answering false with no names.
constexpr size_t kListingBatch = 256;
bool folder_list(const std::string &folder, std::vector<std::string> &names, bool (*stop)() = nullptr);

// Opens a file: `read` and `write` choose the access, `create` makes a missing file (mode
// 0666 less the umask). Answers the descriptor, or -1 with `err` set: EISDIR for a folder and,
// when reading is asked, ENODEV for anything else that is no plain file (a pipe, a device, a
// socket), which is never waited on.
int file_open(const std::string &name, bool read, bool write, bool create, int &err);
int file_close(int fd);
// Reads a whole file into `out`, opened as file_open opens it for reading (a pipe or device is
// refused with ENODEV, never waited on); a file larger than `limit` bytes is refused with EFBIG
// before anything is read.
int file_read(const std::string &name, uint64_t limit, std::string &out);

// Copies the contents of `src` to `dst`, replacing it: the copy is written beside `dst` under a
// temporary name and renamed over it when complete, so a failure leaves `dst` as it was. A `dst`
// that is replaced keeps its permissions (and owner and group where it may); a new one takes
// the permissions of `src`.
int file_copy(const std::string &src, const std::string &dst);
// Renames, refusing to replace an existing file (EEXIST).
int file_rename_noreplace(const std::string &from, const std::string &to);
int file_delete(const std::string &name);
// Creates a folder; an existing folder counts as success.
int folder_create(const std::string &name);
// Removes a folder and everything in it (symbolic links are removed, not followed).
int folder_remove_all(const std::string &name);

// The full name of the running program, or empty when the platform cannot tell.
std::string executable_path();
// A new folder that only this user can enter (mode 0700), made with mkdtemp inside $TMPDIR or
// /tmp, its name starting with `prefix`; empty when it cannot be made.
std::string private_temp_folder(const std::string &prefix);

}  // namespace plat
