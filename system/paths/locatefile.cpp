// Finding files by name, in a fixed order: a name with folders as a path, the open
// collectives, the default path, the fast cache of the search path and, when asked, the search
// path on disk; suffixes registered for the requested types are tried when the plain name is
// not found.
#include "locatefile.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "rux_path.h"
#include "rux_post.h"
#include "platform/plat_file.h"
#include "system/files/fileformat.h"
#include "system/files/fileops.h"
#include "path.h"
#include "pathcache.h"
#include "xpcoll.h"

namespace {

// Read by search_name, locatefile and locatefiletype. When off, search_name may still try the
// standalone list after the collectives, while the other two stop at the collectives.
// locatefilelist doesn't consult it.
std::atomic<bool> g_searchformissing{true};
// Steers only search_name; locatefile, locatefiletype and locatefilelist walk the search path on
// disk whatever this says.
std::atomic<bool> g_useslow{false};

const t_fourcc kBinary = FOURCC('r', 'u', 'x', 'b');
const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');

// An empty list accepts every type, even when the pointer is set: locatefiletype relies on this
// when it passes the address of a zero type with a count of 0.
bool type_accepted(t_fourcc type, const t_fourcc *typelist, short numtypes) {
    if (numtypes <= 0 || !typelist) return true;
    for (short i = 0; i < numtypes; ++i)
        if (typelist[i] == type) return true;
    return false;
}

// The file name in one folder: it exists, its creator is the one wanted (0: any) and its type
// (by suffix, else by content) is in the list.
bool in_folder(short folder, const std::string &name, t_fourcc *type, const t_fourcc *typelist, short numtypes,
               t_fourcc creator = 0) {
    t_fileinfo info{};
    if (path_extendedfileinfo(name.c_str(), folder, &info, typelist, numtypes, 1) != 0) return false;
    if (creator && creator != info.creator) return false;
    if (!type_accepted(info.type, typelist, numtypes)) return false;
    if (type) *type = info.type;
    return true;
}

// The first folder in list order that has an acceptable file wins, so the order of the list
// decides between files of the same name. A null or empty list is a plain miss, and path and type
// are written only on a hit.
bool in_list(t_pathlistnode **list, const std::string &name, short *path, t_fourcc *type, const t_fourcc *typelist,
             short numtypes, t_fourcc creator = 0) {
    for (t_pathlistnode *n = list ? *list : nullptr; n; n = n->next)
        if (in_folder(n->pathid, name, type, typelist, numtypes, creator)) {
            *path = n->pathid;
            return true;
        }
    return false;
}

bool in_collectives(const std::string &name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes) {
    // Results go to locals first, so a miss leaves the caller's path and type as they were.
    short where = 0;
    t_fourcc found = 0;
    if (rux::xpcoll_lookup(name.c_str(), &where, &found, typelist, numtypes) != 0) return false;
    *path = where;
    if (type) *type = found;
    return true;
}

// The suffixes to try after the plain name: for each type in list order, each suffix
// registered for it that may be stripped, in registry order. None when the name already ends
// in a suffix registered for one of the types.
std::vector<std::string> suffixes_to_try(const char *name, const t_fourcc *typelist, short numtypes) {
    std::vector<std::string> out;
    if (numtypes == 0 || !typelist || numtypes < 0) return out;
    // An empty result makes the callers' suffix loops do nothing, so such a name is tried only as
    // it was given.
    if (rux::fileformat_hasregisteredsuffix(name, typelist, numtypes)) return out;
    for (short i = 0; i < numtypes; ++i)
        for (t_fileformat *f : rux::fileformat_fortype(typelist[i], true)) out.emplace_back(f->suffix->name);
    return out;
}

// A path list on disk: the plain name in every folder, then each suffix in every folder; a
// name found with a suffix is accepted whatever its type.
bool list_with_suffixes(t_pathlistnode **list, std::string &name, short *path, t_fourcc *type,
                        const t_fourcc *typelist, short numtypes) {
    // The plain name goes through the whole list before any suffix does: with folders A and B,
    // "foo" in B is preferred to "foo" plus a suffix in A.
    if (in_list(list, name, path, type, typelist, numtypes)) return true;
    for (const std::string &suffix : suffixes_to_try(name.c_str(), typelist, numtypes))
        if (in_list(list, name + suffix, path, type, nullptr, 0)) {
            // The suffix is added only after a hit, because search_name hands the same string on
            // to its next stage after a miss.
            name += suffix;
            return true;
        }
    return false;
}

bool collectives_with_suffixes(std::string &name, short *path, t_fourcc *type, const t_fourcc *typelist,
                               short numtypes) {
    if (in_collectives(name, path, type, typelist, numtypes)) return true;
    // Unlike list_with_suffixes, the type list still applies to a name found with a suffix.
    for (const std::string &suffix : suffixes_to_try(name.c_str(), typelist, numtypes))
        if (in_collectives(name + suffix, path, type, typelist, numtypes)) {
            name += suffix;
            return true;
        }
    return false;
}

std::string last_component(const std::string &name) {
    // "/a/b.txt" gives "b.txt" and "disk:b" gives "b"; a name that ends in a separator gives an
    // empty string.
    size_t cut = name.find_last_of("/:\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A name with folders resolved as a path (relative names from the application folder).
bool as_path(const std::string &name, short *path, std::string &leaf, t_fourcc *type, const t_fourcc *typelist,
             short numtypes) {
    short folder = 0;
    char found[MAX_FILENAME_CHARS];
    // An empty leaf means that the path names no file inside the folder, which counts as a miss.
    if (path_frompathname(name.c_str(), &folder, found) != 0 || !found[0]) return false;
    if (!in_folder(folder, found, type, typelist, numtypes)) return false;
    *path = folder;
    leaf = found;
    return true;
}

// On success the name holds the leaf as found, with any suffix that was added. On a miss it may
// already be cut to its last component, so callers pass a copy and drop it when this fails.
bool search_name(std::string &name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes) {
    short flag = 0;
    if (path_namehasfolder(name.c_str(), &flag)) {
        std::string leaf;
        if (as_path(name, path, leaf, type, typelist, numtypes)) {
            name = leaf;
            return true;
        }
        short kind = 0;
        // A name that isn't relative ends here, with its last component looked up in the
        // collectives and no suffixes tried. A relative one goes on to the stages below with its
        // folders still in the name.
        if (!path_nameisrelative(name.c_str(), &kind)) {
            // Names with folders are never looked for in the search path.
            name = last_component(name);
            return in_collectives(name, path, type, typelist, numtypes);
        }
    }
    if (collectives_with_suffixes(name, path, type, typelist, numtypes)) return true;
    if (!g_searchformissing) {
        if (*rux::pathlist_standalone() && list_with_suffixes(rux::pathlist_standalone(), name, path, type, typelist, numtypes))
            return true;
        // Only this early stop posts an error; a miss after the full search is silent.
        error("%s: no such file in collective", name.c_str());
        return false;
    }
    if (list_with_suffixes(rux::pathlist_default(), name, path, type, typelist, numtypes)) return true;
    if (rux::pathcache_exists()) {
        // The lookup gets a writable copy, and after a hit the name is taken back from it, so what
        // the lookup leaves there becomes the result.
        char buffer[MAX_PATH_CHARS];
        rux::path_copyout(name, buffer, sizeof(buffer));
        if (rux::pathcache_lookup(buffer, path, type, typelist, numtypes) == 0) {
            name = buffer;
            return true;
        }
    }
    if (g_useslow && list_with_suffixes(rux::pathlist_search(), name, path, type, typelist, numtypes)) return true;
    return false;
}

}  // namespace

namespace rux {

void locatefile_setsearchformissingfiles(long on) { g_searchformissing = on != 0; }
bool locatefile_searchformissingfiles() { return g_searchformissing; }
void locatefile_setuseslowbutcompletesearching(long on) { g_useslow = on != 0; }

}  // namespace rux

using namespace rux;

extern "C" {

// Returns 0 when found and 1 otherwise, with the arguments untouched on a miss. On success the
// name is rewritten, so its buffer must have room for MAX_PATH_CHARS, not just for the name passed
// in.
RUX_API short locatefile_extended(char *name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes) {
    if (!name || !path || !*name) return 1;
    std::string found(name, strnlen(name, MAX_PATH_CHARS - 1));
    short where = 0;
    t_fourcc kind = 0;
    if (!search_name(found, &where, &kind, typelist, numtypes)) return 1;
    path_copyout(found, name, MAX_PATH_CHARS);
    *path = where;
    if (type) *type = kind;
    return 0;
}

// Looks for the exact name, without suffixes or folder handling, and never rewrites it.
RUX_API short locatefile(char *name, short *path, short *isbinary) {
    if (!name || !path || !*name) return 1;
    std::string found(name, strnlen(name, MAX_PATH_CHARS - 1));
    t_fourcc type = 0;
    short where = 0;
    // A collective may supply a file of any type; only the disk lookups below are limited to the
    // two patcher types.
    bool ok = in_collectives(found, &where, &type, nullptr, 0);
    if (!ok && !g_searchformissing) {
        error("%s: can't find in collective", found.c_str());
        return 1;
    }
    if (!ok) {
        const t_fourcc patchers[] = {kBinary, kText};
        ok = in_list(pathlist_default(), found, &where, &type, patchers, 2) ||
             in_list(pathlist_search(), found, &where, &type, patchers, 2);
    }
    if (!ok) return 1;
    *path = where;
    if (isbinary) *isbinary = type == kBinary ? 1 : 0;
    return 0;
}

RUX_API short locatefiletype(char *name, short *path, t_fourcc filetype, t_fourcc creator) {
    if (!name || !path || !*name) return 1;
    std::string found(name, strnlen(name, MAX_PATH_CHARS - 1));
    // A zero filetype gives a count of 0, which accepts any type.
    short numtypes = filetype ? 1 : 0;
    short where = 0;
    bool ok = in_collectives(found, &where, nullptr, &filetype, numtypes);
    if (!ok && !g_searchformissing) return 1;
    // The creator is compared only for files on disk; a match in a collective is taken without it.
    if (!ok)
        ok = in_list(pathlist_default(), found, &where, nullptr, &filetype, numtypes, creator) ||
             in_list(pathlist_search(), found, &where, nullptr, &filetype, numtypes, creator);
    if (!ok) return 1;
    *path = where;
    return 0;
}

// Searches the disk lists alone: neither the collectives nor the two settings play a part.
RUX_API short locatefilelist(char *name, short *path, t_fourcc *type, const t_fourcc *typelist, short numtypes) {
    if (!name || !path || !*name) return 1;
    std::string found(name, strnlen(name, MAX_PATH_CHARS - 1));
    short where = 0;
    t_fourcc kind = 0;
    if (!in_list(pathlist_default(), found, &where, &kind, typelist, numtypes) &&
        !in_list(pathlist_search(), found, &where, &kind, typelist, numtypes))
        return 1;
    *path = where;
    if (type) *type = kind;
    return 0;
}

// Splits a name into the id of its folder and its leaf: with path 0, "/a/b/c.txt" gives the id of
// "/a/b" and leaves "c.txt" in name. Failure is -1 here, not 1, and leaves both arguments
// unchanged. The name buffer must hold MAX_PATH_CHARS.
RUX_API short path_resolvefile(char *name, short path, short *outpath) {
    if (!name || !outpath || !*name) return -1;
    std::string native;
    if (path == 0 && name[0] == '/') {
        if (!path_nativename(name, native)) return -1;
    } else if (!path_joinname(path, name, native)) {
        return -1;
    }
    plat::FileStat st = plat::file_stat(native);
    // The file must exist and not be a folder, although path_joinname itself accepts names of
    // files that don't exist.
    if (!st.exists || st.folder) return -1;
    size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return -1;
    // For a file directly under the root the slash is at 0 and the substring would be empty, so
    // "/" is passed instead.
    short folder = pathtable_idfor(slash == 0 ? "/" : native.substr(0, slash));
    if (!folder) return -1;
    *outpath = folder;
    path_copyout(native.substr(slash + 1), name, MAX_PATH_CHARS);
    return 0;
}

// Returns 1 for any separator, while flag depends on the start of the name and on its first
// separator: "a/b" and "../a" give 0, "./a", "/a" and "a:b" give 1. The flag is cleared first, so
// it is set even when name is null.
RUX_API short path_namehasfolder(const char *name, short *flag) {
    if (flag) *flag = 0;
    if (!name) return 0;
    const char *sep = std::strpbrk(name, "/:\\");
    if (!sep) return 0;
    if (flag) {
        bool relative = name[0] == ':' || (name[0] == '.' && (name[1] == '/' || name[1] == '\\'));
        bool leading = name[0] == '/' || name[0] == '\\';
        *flag = (relative || leading || *sep == ':' || *sep == '\\') ? 1 : 0;
    }
    return 1;
}

}  // extern "C"
