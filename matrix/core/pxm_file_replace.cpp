#include "matrix/core/pxm_file_replace.h"

#include <unistd.h>

namespace pxm {

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::open(const char *name, short path) {
    discard();
    char full[MAX_PATH_CHARS], target[MAX_PATH_CHARS], temp[MAX_PATH_CHARS];
    if (!name || path_topotentialname(path, name, full, 0) != 0) return false;
    // A link is followed to the file it names; a folder, pipe or device is never replaced.
    if (path_maywritefile(full, target, sizeof target) != 0) return false;
    // The temporary file goes beside the file it replaces, for the rename.
    t_sysfile *f = nullptr;
    if (path_createbeside(target, temp, sizeof temp, &f) != 0 || !f) return false;
    file_ = f;
    temp_ = temp;
    target_ = target;
    return true;
}

bool ReplaceFile::commit() {
    if (!file_) return false;
    const bool closed = sysfile_close(file_) == 0;
    file_ = nullptr;
    // The file it replaces keeps its permissions, owner and group.
    if (closed && path_replacewith(temp_.c_str(), target_.c_str()) == 0) {
        temp_.clear();
        return true;
    }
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
