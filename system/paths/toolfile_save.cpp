// Saving through a temporary file beside the target.
#include "toolfile_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "rux_path.h"
#include "path.h"
#include "system/files/fileread.h"
#include "system/files/sysfile.h"

namespace rux {

namespace {

// The native name a file created as (name, path) would get; a full name that is a folder's
// stays that folder's, for the check to refuse.
bool target_name(const char *name, short path, std::string &native) {
    bool placed = false;
    if (path == 0 || path == path_getdefault()) {
        short folder = 0;
        char leaf[MAX_FILENAME_CHARS];
        if (path_frompotentialpathname(name, &folder, leaf) == 0) placed = path_joinname(folder, leaf, native);
    }
    return placed || path_joinname(path, name, native);
}

}  // namespace

SafeSave::~SafeSave() {
    if (!committed_) discard();
}

void SafeSave::discard() {
    if (file_) sysfile_close(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

int SafeSave::open(const char *name, short path) {
    discard();
    committed_ = false;
    if (!name || !*name || path > 0) return ENOENT;
    if (!target_name(name, path, target_)) return ENOENT;
    // A link is followed to the file it names; a folder, pipe or device is never replaced.
    if (int err = file_writetarget(target_)) return err;
    size_t slash = target_.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::random_device seed;
    std::mt19937 gen(seed());
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i) suffix += digits[gen() % 36];
        std::string temp = folder + "." + leaf + "." + suffix + ".tmp";
        // Never an existing file; the permissions are those of a new file (the umask applies).
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // A file that is replaced keeps its permissions.
        struct stat st;
        if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
        file_ = sysfile_fromfd(fd);
        if (!file_) {
            ::unlink(temp.c_str());
            return ENOMEM;
        }
        temp_ = temp;
        return 0;
    }
    return EEXIST;
}

t_sysfile *SafeSave::release() {
    t_sysfile *f = file_;
    file_ = nullptr;
    return f;
}

int SafeSave::commit() {
    if (temp_.empty()) return ENOENT;
    if (file_) {
        ::fsync(file_->fd);
        t_rux_err err = sysfile_close(file_);
        file_ = nullptr;
        if (err) {
            discard();
            return EIO;
        }
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        discard();
        return err;
    }
    temp_.clear();
    committed_ = true;
    return 0;
}

}  // namespace rux
