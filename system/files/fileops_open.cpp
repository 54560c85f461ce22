// Opening and creating files as t_sysfile handles.
#include "platform/plat_file.h"
#include "fileops.h"
#include "system/paths/path.h"
#include "sysfile.h"
#include "system/paths/xpcoll_entry.h"

using namespace rux;

namespace {

// Turns names into t_sysfile handles in two steps: a native descriptor is opened, then
// sysfile_fromfd wraps it. Opening needs an existing file or a collective entry, while creating
// accepts a name that does not exist yet. The caller's handle is cleared before any work, and the
// calls for resource files report failure without touching the disk.
short open_native(const std::string &native, bool read, bool write, bool create, t_sysfile **file) {
    int err = 0;
    int fd = plat::file_open(native, read, write, create, err);
    if (fd < 0) return -1;
    *file = sysfile_fromfd(fd);
    return *file ? 0 : -1;
}

}  // namespace

extern "C" {

RUX_API short path_opensysfile(const char *name, short path, t_sysfile **file, short perm) {
    if (!file) return -1;
    *file = nullptr;
    if (!name) return -1;
    // perm plays no part for a collective entry.
    if (path > 0) return xpcoll_openentry(name, path, file);
    FileRecord rec;
    if (!path_resolve(path, name, rec) || rec.folder) return -1;
    // A perm that is none of the known values opens for reading only.
    bool read = perm != PATH_WRITE_PERM;
    bool write = perm == PATH_WRITE_PERM || perm == PATH_RW_PERM;
    return open_native(rec.fullname, read, write, false, file);
}

RUX_API short path_createsysfile(const char *name, short path, t_fourcc, t_sysfile **file) {
    if (!file) return -1;
    *file = nullptr;
    if (!name || !*name || path > 0) return -1;
    std::string native;
    bool placed = false;
    if (path == 0 || path == path_getdefault()) {
        // The name may be a full name: its folder part gives the folder.
        short folder = 0;
        char leaf[MAX_FILENAME_CHARS];
        // "/a/new.txt" gives the id of "/a" and the leaf "new.txt". An empty leaf means that the
        // name is an existing folder, so the plain join below decides instead.
        if (path_frompotentialpathname(name, &folder, leaf) == 0 && leaf[0])
            placed = path_joinname(folder, leaf, native);
    }
    if (!placed && !path_joinname(path, name, native)) return -1;
    // Opened for both reading and writing, so the creator can read back what it wrote.
    return open_native(native, true, true, true, file);
}

RUX_API short path_openressysfile(const char *, short, t_sysfile **file, short) {
    if (file) *file = nullptr;
    return -1;
}

RUX_API short path_openresfile(const char *, short) { return -1; }

RUX_API short path_createressysfile(const char *, short, t_fourcc, t_sysfile **file) {
    if (file) *file = nullptr;
    return -1;
}

RUX_API short path_createresfile(const char *, short, t_fourcc) { return -1; }

RUX_API short path_infoforopensysfile(t_sysfile *, short *, char *) { return -1; }

}  // extern "C"
