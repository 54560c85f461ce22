// Copying, renaming and deleting files and folders.
#include <cerrno>
#include <set>
#include <string>
#include <utility>

#include "rux_post.h"
#include "platform/plat_file.h"
#include "fileops.h"
#include "fileread.h"
#include "system/paths/path.h"

using namespace rux;

namespace {

const t_fourcc kFolderType = FOURCC('f', 'o', 'l', 'd');

// A plain file name: no folder part, not "." or "..".
bool plain_name(const char *name) {
    if (!name || !*name) return false;
    std::string n(name);
    return n.find('/') == std::string::npos && n != "." && n != "..";
}

// Copies the folder `src` as `name` into `dst`; folders already copied from or into are not
// entered again, so a copy into its own tree or through a link loop ends.
short copy_folder(short src, short dst, const char *name, long recursive, short *newpath, std::set<FolderKey> &seen) {
    short made = 0;
    if (short err = path_createfolder(dst, name, &made)) return err;
    if (newpath) *newpath = made;
    FolderKey key;
    if (path_folderkey(src, key)) seen.insert(key);
    if (path_folderkey(made, key)) seen.insert(key);
    t_folderiter *iter = path_openfolder(src);
    if (!iter) return 0;
    t_fourcc type = 0;
    char entry[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, entry, 0)) {
        if (type != kFolderType) {
            path_copyfile(src, entry, made, entry);
        } else if (recursive) {
            short sub = 0;
            if (path_getpath(src, entry, &sub) != 0 || !path_folderkey(sub, key) || seen.count(key)) continue;
            short ignored = 0;
            copy_folder(sub, made, entry, recursive, &ignored, seen);
        }
    }
    path_closefolder(iter);
    return 0;
}

}  // namespace

extern "C" {

RUX_API short path_copyfile(short srcpath, const char *srcname, short dstpath, const char *dstname) {
    if (!srcname || !dstname) return -1;
    FileRecord rec;
    if (!path_resolve(srcpath, srcname, rec) || rec.folder) return -1;
    std::string dst;
    if (!path_joinname(dstpath, dstname, dst) || file_writetarget(dst) != 0) return -1;
    return plat::file_copy(rec.fullname, dst) == 0 ? 0 : -1;
}

RUX_API short path_copyfolder(short srcpath, short dstpath, const char *name, long recursive, short *newpath) {
    if (!name) return -1;
    std::set<FolderKey> seen;
    return copy_folder(srcpath, dstpath, name, recursive, newpath, seen);
}

RUX_API short path_renamefile(const char *name, short path, const char *newname) {
    if (!name || !plain_name(newname)) return -1;
    FileRecord rec;
    if (!path_resolve(path, name, rec)) return -1;
    size_t slash = rec.fullname.find_last_of('/');
    std::string target = rec.fullname.substr(0, slash + 1) + newname;
    // An existing file of the new name is not replaced.
    return plat::file_rename_noreplace(rec.fullname, target) == 0 ? 0 : -1;
}

RUX_API short path_deletefile(const char *name, short path) {
    if (!name) return -1;
    FileRecord rec;
    if (!path_resolve(path, name, rec) || rec.folder) return -1;
    return plat::file_delete(rec.fullname) == 0 ? 0 : -1;
}

RUX_API short path_renamebycopy(const char *srcname, const char *dstname, short path, t_fourcc) {
    if (!srcname || !dstname) return -1;
    if (std::string(srcname) == dstname) return 0;
    FileRecord rec;
    std::string dst;
    if (!path_resolve(path, srcname, rec) || rec.folder) {
        error("%s: error %d renaming file", srcname, ENOENT);
        return -1;
    }
    if (!path_joinname(path, dstname, dst)) {
        error("%s: error %d creating file", dstname, ENOENT);
        return -1;
    }
    if (file_writetarget(dst) != 0) return -1;
    // The copy is complete before it takes the destination's name, so a failure never leaves
    // a half-written destination.
    if (int err = plat::file_copy(rec.fullname, dst)) {
        error("%s: error %d renaming file", srcname, err);
        return -1;
    }
    path_setfileinfo(dstname, path, nullptr);
    return 0;
}

}  // extern "C"
