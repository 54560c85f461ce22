// Saving through a temporary file beside the target.
#include "toolfile_save.h"

#include <unistd.h>

#include <cerrno>

#include "rux_path.h"
#include "path.h"
#include "platform/plat_file_beside.h"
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
    int err = 0;
    const int fd = plat::file_create_beside(target_, temp_, err);
    if (fd < 0) return err;
    file_ = sysfile_fromfd(fd);
    if (!file_) {
        ::close(fd);
        discard();
        return ENOMEM;
    }
    return 0;
}

t_sysfile *SafeSave::release() {
    t_sysfile *f = file_;
    file_ = nullptr;
    return f;
}

int SafeSave::commit() {
    if (temp_.empty()) return ENOENT;
    if (file_) {
        // What the system could not store (a full disk) may be told only here.
        int err = ::fsync(file_->fd) != 0 && errno != EINVAL ? errno : 0;
        const t_rux_err closed = sysfile_close(file_);
        file_ = nullptr;
        if (!err && closed) err = closed > 0 ? static_cast<int>(closed) : EIO;
        if (err) {
            discard();
            return err;
        }
    }
    // The file it replaces keeps its permissions, owner and group.
    if (int err = plat::file_put_in_place(temp_, target_)) {
        discard();
        return err;
    }
    temp_.clear();
    committed_ = true;
    return 0;
}

}  // namespace rux
