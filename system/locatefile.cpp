// Finding files by name. This build has no collectives, no suffix trials and no fast cache:
// a name with folders is resolved as a path, a plain name is looked for in the folders of the
// default list and then of the search list, on disk.
#include "system/locatefile.h"

#include <cstring>
#include <string>

#include "rux_path.h"
#include "system/fileops.h"
#include "system/path.h"

namespace {

bool type_accepted(t_fourcc type, const t_fourcc *typelist, short numtypes) {
    if (numtypes <= 0 || !typelist) return true;
    for (short i = 0; i < numtypes; ++i)
        if (typelist[i] == type) return true;
    return false;
}

bool in_folder(short folder, const char *name, t_fourcc *type, const t_fourcc *typelist, short numtypes) {
    t_fileinfo info{};
    if (path_fileinfo(name, folder, &info) != 0) return false;
    if (!type_accepted(info.type, typelist, numtypes)) return false;
    if (type) *type = info.type;
    return true;
}

bool in_list(t_pathlistnode **list, const char *name, short *path, t_fourcc *type, const t_fourcc *typelist,
             short numtypes) {
    for (t_pathlistnode *n = *list; n; n = n->next)
        if (in_folder(n->pathid, name, type, typelist, numtypes)) {
            *path = n->pathid;
            return true;
        }
    return false;
}

}  // namespace

extern "C" short locatefile_extended(char *name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes) {
    if (!name || !path || !*name) return 1;
    bool has_folder = std::strpbrk(name, "/:\\") != nullptr;
    if (has_folder) {
        short kind = 0;
        char leaf[MAX_FILENAME_CHARS];
        short folder = 0;
        if (path_frompathname(name, &folder, leaf) == 0 && leaf[0] &&
            in_folder(folder, leaf, type, typelist, numtypes)) {
            *path = folder;
            rux::path_copyout(leaf, name, MAX_PATH_CHARS);
            return 0;
        }
        // Names with folders are never looked for in the search path.
        if (!path_nameisrelative(name, &kind)) return 1;
    }
    if (in_list(rux::pathlist_default(), name, path, type, typelist, numtypes)) return 0;
    if (in_list(rux::pathlist_search(), name, path, type, typelist, numtypes)) return 0;
    return 1;
}
