#include "matrix/core/pxm_file_replace.h"

#include <unistd.h>

#include <cstdio>

#include "rux_notify.h"

namespace pxm {

ReplaceFile::~ReplaceFile() { discard(); }

bool ReplaceFile::open(const char *name, short path, t_fourcc type) {
    discard();
    char full[MAX_PATH_CHARS], tempfull[MAX_PATH_CHARS];
    const std::string tempname = std::string(".") + name + "." + symbol_unique()->name + ".tmp";
    if (path_topotentialname(path, name, full, 0) != 0 || path_topotentialname(path, tempname.c_str(), tempfull, 0) != 0)
        return false;
    t_sysfile *f = nullptr;
    if (path_createsysfile(tempname.c_str(), path, type, &f) != 0 || !f) return false;
    file_ = f;
    temp_ = tempfull;
    target_ = full;
    return true;
}

bool ReplaceFile::commit() {
    if (!file_) return false;
    const bool closed = sysfile_close(file_) == 0;
    file_ = nullptr;
    if (closed && std::rename(temp_.c_str(), target_.c_str()) == 0) {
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
