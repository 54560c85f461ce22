#include "matrix/core/pxm_file_replace.h"

#include <unistd.h>

#include <cerrno>

namespace pxm {

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::open(const char *name, short path) {
    discard();
    char full[MAX_PATH_CHARS];
    if (name && path_topotentialname(path, name, full, 0) == 0) return open_at(full);
    // The folder is known, so the name is too long for a full name; else the folder is gone.
    error_ = name && path_topotentialname(path, "", full, 0) == 0 ? ENAMETOOLONG : ENOENT;
    return false;
}

bool ReplaceFile::open_at(const char *fullname) {
    discard();
    error_ = 0;
    if (!fullname || fullname[0] != '/') {
        error_ = ENOENT;  // no full name: no folder to make it in
        return false;
    }
    char target[MAX_PATH_CHARS], temp[MAX_PATH_CHARS];
    // A link is followed to the file it names; a folder, pipe or device is never replaced.
    if (path_maywritefile(fullname, target, sizeof target) != 0) return false;
    // The temporary file goes beside the file it replaces, for the rename.
    t_sysfile *f = nullptr;
    if (const short err = path_createbeside(target, temp, sizeof temp, &f)) {
        error_ = err;
        return false;
    }
    file_ = f;
    temp_ = temp;
    target_ = target;
    return true;
}

bool ReplaceFile::commit() {
    if (!file_) return false;
    const t_rux_err closed = sysfile_close(file_);
    file_ = nullptr;
    // The file it replaces keeps its permissions, owner and group.
    const short replaced = closed ? 0 : path_replacewith(temp_.c_str(), target_.c_str());
    if (!closed && !replaced) {
        temp_.clear();
        return true;
    }
    error_ = closed > 0 ? static_cast<int>(closed) : replaced > 0 ? replaced : EIO;
    discard();
    return false;
}

void ReplaceFile::discard() {
    if (file_) sysfile_close(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace pxm
