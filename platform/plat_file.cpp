// Files and folders through POSIX calls.
#include "platform/plat_file.h"
#include "platform/plat_file_beside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {

namespace {

// Keeps a failure from being returned as 0, which callers take for success.
int errno_or(int fallback) { return errno ? errno : fallback; }

bool write_all(int fd, const char *data, size_t len) {
    while (len > 0) {
        // A write may take fewer bytes than offered: if 40000 of 65536 go out, the loop comes
        // round with the remaining 25536.
        ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Symbolic links are followed, so the answer describes the target. When statx fails, the record
// goes back as it was constructed.
FileStat file_stat(const std::string &name) {
    FileStat st;
    struct statx sx;
    if (statx(AT_FDCWD, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return st;
    st.exists = true;
    st.folder = S_ISDIR(sx.stx_mode);
    st.regular = S_ISREG(sx.stx_mode);
    st.size = sx.stx_size;
    // Major number in the upper 32 bits, minor in the lower: 8 and 1 give 0x800000001.
    st.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    st.inode = sx.stx_ino;
    st.modified = sx.stx_mtime.tv_sec;
    st.modified_ns = sx.stx_mtime.tv_nsec;
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // the modification time stands in otherwise.
    st.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : st.modified;
    return st;
}

// Appends to names without clearing it first. A stop request, however, empties the whole vector,
// including what the caller had in it.
bool folder_list(const std::string &folder, std::vector<std::string> &names, bool (*stop)()) {
    DIR *d = opendir(folder.c_str());
    if (!d) return false;
    size_t read = 0;
    while (struct dirent *e = readdir(d)) {
        // The entry count only advances when a stop function was given, and that function is asked
        // once per kListingBatch entries, "." and ".." included.
        if (stop && ++read % kListingBatch == 0 && stop()) {
            closedir(d);
            names.clear();
            return false;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return true;
}

// Returns a descriptor with err 0, or -1 with err set. The plain-file check applies only when read
// is asked for; folders are refused in every mode.
int file_open(const std::string &name, bool read, bool write, bool create, int &err) {
    int flags = O_CLOEXEC | O_NOCTTY;
    if (read && write) flags |= O_RDWR;
    else if (write) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    if (create) flags |= O_CREAT;
    // Opened without waiting: a named pipe opened for reading would wait for a writer.
    if (read) flags |= O_NONBLOCK;
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    err = fd < 0 ? errno_or(EIO) : 0;
    if (fd >= 0) {
        // Folders open for reading on POSIX; they are no files. Nor is anything else that is no
        // plain file, for a reader: a pipe waits for ever, a device such as /dev/zero never ends.
        struct stat st;
        const bool known = fstat(fd, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) err = EISDIR;
        else if (read && (!known || !S_ISREG(st.st_mode))) err = ENODEV;
        if (err) {
            ::close(fd);
            return -1;
        }
        // Waiting is switched back on once the file is known to be plain, so the caller gets an
        // ordinary blocking descriptor.
        if (read) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

// Returns 0 or an errno value, and out is empty after any error. A file of exactly limit bytes is
// still accepted.
int file_read(const std::string &name, uint64_t limit, std::string &out) {
    out.clear();
    int err = 0;
    const int fd = file_open(name, true, false, false, err);
    if (fd < 0) return err;
    struct stat st;
    if (fstat(fd, &st) != 0) err = errno_or(EIO);
    else if (static_cast<uint64_t>(st.st_size) > limit) err = EFBIG;
    if (!err) {
        // The size read at the start bounds the reading: a file that grows meanwhile is cut.
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, &out[done], out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno_or(EIO);
                break;
            }
            // The file shrank after its size was taken; the part that was read is kept and counts
            // as success.
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        out.resize(done);
    }
    ::close(fd);
    if (err) out.clear();
    return err;
}

int file_close(int fd) { return ::close(fd) == 0 ? 0 : errno_or(EIO); }

// The data goes to a temporary file first, and file_put_in_place is reached only after every write
// and the close have succeeded, so a failed read or write leaves dst alone.
int file_copy(const std::string &src, const std::string &dst) {
    int err = 0;
    int in = file_open(src, true, false, false, err);
    if (in < 0) return err;
    std::string temp;
    int out = file_create_beside(dst, temp, err);
    if (out < 0) {
        ::close(in);
        return err;
    }
    // A new file takes the source's permissions; one that is replaced keeps its own.
    struct stat st;
    // The mask keeps only the permission bits: a source with mode 04755 gives 0755, without
    // set-user-ID.
    if (!file_stat(dst).exists && fstat(in, &st) == 0 && fchmod(out, st.st_mode & 0777) != 0) err = errno_or(EIO);
    char buffer[65536];
    while (!err) {
        ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno_or(EIO);
            break;
        }
        if (n == 0) break;
        if (!write_all(out, buffer, static_cast<size_t>(n))) {
            err = errno_or(EIO);
            break;
        }
    }
    ::close(in);
    // Closing can report a write error that was held back until now, so it counts as a failed
    // copy; an earlier error takes precedence.
    if (::close(out) != 0 && !err) err = errno_or(EIO);
    if (!err) err = file_put_in_place(temp, dst);
    if (err) ::unlink(temp.c_str());
    return err;
}

int file_rename_noreplace(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two codes mean that the flag is not supported. Others, such as EEXIST for a taken
    // target, are the final answer.
    if (errno != EINVAL && errno != ENOSYS) return errno_or(EIO);
    // File systems without the flag: a hard link refuses an existing target.
    if (::link(from.c_str(), to.c_str()) != 0) return errno_or(EIO);
    // For a moment the file has both names. If the old one cannot be removed, the new one is taken
    // back, and the error is saved first because the second unlink may overwrite errno.
    if (::unlink(from.c_str()) != 0) {
        int err = errno_or(EIO);
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

int file_delete(const std::string &name) { return ::unlink(name.c_str()) == 0 ? 0 : errno_or(EIO); }

int folder_create(const std::string &name) {
    if (::mkdir(name.c_str(), 0777) == 0) return 0;
    int err = errno_or(EIO);
    // A folder that is already there counts as success, while a plain file of that name still
    // gives EEXIST. The code was saved before file_stat could change errno.
    if (err == EEXIST && file_stat(name).folder) return 0;
    return err;
}

int folder_remove_all(const std::string &name) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is deleted as a link and the contents of
    // its target are not touched.
    if (lstat(name.c_str(), &st) != 0) return errno_or(EIO);
    if (!S_ISDIR(st.st_mode)) return file_delete(name);
    std::vector<std::string> names;
    if (!folder_list(name, names)) return errno_or(EIO);
    int first = 0;
    for (const std::string &n : names) {
        int err = folder_remove_all(name + "/" + n);
        // Deleting goes on after a failure to remove as much as possible; the first error is the
        // one returned, not the rmdir failure that follows from it.
        if (err && !first) first = err;
    }
    if (::rmdir(name.c_str()) != 0 && !first) first = errno_or(EIO);
    return first;
}

std::string executable_path() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink cuts a long path without notice and adds no terminator, so a completely filled
        // buffer may hold a cut path: 4096 bytes returned means trying again with 8192.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string private_temp_folder(const std::string &prefix) {
    const char *root = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, since its meaning would depend on the current folder.
    std::string base = (root && root[0] == '/') ? root : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string tmpl = base + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, terminated copy. With
    // TMPDIR "/var/tmp/" and prefix "app" the template is "/var/tmp/app-XXXXXX". An empty result
    // means failure.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return std::string();
    return std::string(name.data());
}

}  // namespace plat
