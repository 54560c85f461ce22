// From (folder, name) pairs to full names and back, and the existence of files and folders.
#include <cstring>
#include <string>

#include "rux_charset.h"
#include "rux_sysmem.h"
#include "platform/plat_file.h"
#include "fileops.h"
#include "system/paths/locatefile.h"
#include "system/paths/path.h"

namespace {

// Splits an existing native name into its folder's id and its file name (empty for a folder).
short split_existing(const std::string &native, bool is_folder, short *path, char *name) {
    std::string folder = native, leaf;
    // "/a/b.txt" splits into "/a" and "b.txt". For "/b.txt" the slash is at 0, and the text before
    // it would be empty, so the root is named outright.
    if (!is_folder) {
        size_t slash = native.find_last_of('/');
        folder = slash == 0 ? "/" : native.substr(0, slash);
        leaf = native.substr(slash + 1);
    }
    // An id of 0 means that the folder got none. The outputs are written only after this test, so
    // a failure leaves the caller's path as it was.
    short id = rux::pathtable_idfor(folder);
    if (!id) return -1;
    *path = id;
    if (name) rux::path_copyout(leaf, name, MAX_FILENAME_CHARS);
    return 0;
}

}  // namespace

namespace rux {

// Fills rec only on success, from a single stat, so its folder flag, name and dates agree with
// each other. Positive ids are refused because they stand for collective entries, which callers
// such as path_opensysfile handle before coming here.
bool path_resolve(short path, const char *name, FileRecord &rec) {
    if (path > 0) return false;
    std::string native;
    if (!path_joinname(path, name, native)) return false;
    plat::FileStat st = plat::file_stat(native);
    if (!st.exists) return false;
    rec.folder = st.folder;
    // The default folder can change later, so 0 is replaced by the id it stands for now.
    rec.pathid = path ? path : path_getdefault();
    rec.fullname = native;
    rec.stat = st;
    return true;
}

void path_copyout(const std::string &text, char *dst, size_t size) {
    // A size of 0 must leave here, since size - 1 below would wrap to a huge unsigned number.
    if (!dst || !size) return;
    // One byte is kept for the terminator: "abcdef" into a size of 4 copies 3 bytes and stores
    // "abc".
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// The constant is the number of seconds from 1904 to 1970, so 0 becomes 2082844800. The last Unix
// time that fits in 32 bits is 2212122495; one second more wraps round to 0.
uint32_t path_date_from_unix(int64_t seconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds + 2082844800LL));
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API short path_topathname(short path, const char *name, char *dst) { return path_topotentialname(path, name, dst, 1); }

// With check nonzero the file or folder must exist; with 0 the name may be of something yet to be
// made. dst needs room for MAX_PATH_CHARS bytes and stays an empty string on failure.
RUX_API short path_topotentialname(short path, const char *name, char *dst, short check) {
    if (!dst) return -1;
    dst[0] = 0;
    std::string native;
    if (!path_joinname(path, name, native)) return -1;
    if (check && !plat::file_stat(native).exists) return -1;
    path_copyout(native, dst, MAX_PATH_CHARS);
    return 0;
}

RUX_API short path_topotentialunicodename(short path, const char *name, unsigned short **wide, long *length, short) {
    if (!wide) return -1;
    *wide = nullptr;
    if (length) *length = 0;
    std::string native;
    if (!path_joinname(path, name, native)) return -1;
    // The converted array is handed on to the caller and not freed here; length gets its count of
    // units only once the conversion has worked.
    long units = 0;
    *wide = charset_utf8tounicode(native.c_str(), &units);
    if (!*wide) return -1;
    if (length) *length = units;
    return 0;
}

RUX_API short path_frompathname(const char *fullname, short *path, char *name) {
    if (name) name[0] = 0;
    if (!fullname || !path) return -1;
    std::string native;
    if (!path_nativename(fullname, native)) return -1;
    plat::FileStat st = plat::file_stat(native);
    if (!st.exists) return -1;
    // A folder succeeds too, with its own id in path and an empty name, which is how callers tell
    // it from a file.
    return split_existing(native, st.folder, path, name);
}

RUX_API short path_frompotentialpathname(const char *fullname, short *path, char *name) {
    if (name) name[0] = 0;
    if (!fullname || !path) return -1;
    std::string native;
    if (!path_nativename(fullname, native)) return -1;
    plat::FileStat st = plat::file_stat(native);
    if (st.exists) return split_existing(native, st.folder, path, name);
    // The root has no parent to split off, so it can't be treated as a missing name.
    if (native == "/") return -1;
    size_t slash = native.find_last_of('/');
    std::string folder = slash == 0 ? "/" : native.substr(0, slash);
    // Only the last part may be missing: "/a/new.txt" gives the id of "/a" and "new.txt", but
    // fails when "/a" is absent or is a file.
    if (!plat::file_stat(folder).folder) return -1;
    short id = pathtable_idfor(folder);
    if (!id) return -1;
    *path = id;
    if (name) path_copyout(native.substr(slash + 1), name, MAX_FILENAME_CHARS);
    return 0;
}

RUX_API short path_fromunicodepathname(const unsigned short *wide, short *path, char *name, short mustexist) {
    if (name) name[0] = 0;
    if (!wide || !path) return -1;
    char *utf8 = charset_unicodetoutf8(wide, 0, nullptr);
    if (!utf8) return -1;
    short err = mustexist ? path_frompathname(utf8, path, name) : path_frompotentialpathname(utf8, path, name);
    // The converted name belongs to this function and is released whichever lookup ran and
    // whatever it returned.
    sysmem_freeptr(utf8);
    return err;
}

RUX_API short path_nameexists(short path, const char *name) {
    if (!name) return 0;
    std::string native;
    // Path 0 means that the name stands by itself, so it is not joined to a folder as path_resolve
    // would do. The result is 1 or 0, not an error code.
    if (path == 0) {
        if (!path_nativename(name, native)) return 0;
    } else if (!path_joinname(path, name, native)) {
        return 0;
    }
    return plat::file_stat(native).exists ? 1 : 0;
}

RUX_API short path_getpath(short path, const char *name, short *subpath) {
    if (!subpath || !name) return -1;
    FileRecord rec;
    // A file of that name fails as well, so a returned id always belongs to a folder.
    if (!path_resolve(path, name, rec) || !rec.folder) return -1;
    short id = pathtable_idfor(rec.fullname);
    if (!id) return -1;
    *subpath = id;
    return 0;
}

RUX_API short path_createfolder(short path, const char *name, short *newpath) {
    if (!newpath || !name || !*name) return -1;
    std::string native;
    if (!path_joinname(path, name, native)) return -1;
    if (plat::folder_create(native) != 0) return -1;
    short id = pathtable_idfor(native);
    if (!id) return -1;
    *newpath = id;
    return 0;
}

RUX_API short path_tofileurl(char *out, const char *name) {
    if (!out) return -1;
    out[0] = 0;
    if (!name) return -1;
    char found[MAX_PATH_CHARS];
    // The search takes a writable name, so it works on a copy, and the full name is then built
    // from what the search left in that copy together with the path it found.
    path_copyout(name, found, sizeof(found));
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) != 0) return -1;
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, found, full) != 0) return -1;
    std::string url = "file://";
    for (const char *p = full; *p; ++p) {
        if (*p == ' ') url += "%20";
        else url += *p;
    }
    path_copyout(url, out, MAX_PATH_CHARS);
    return 0;
}

}  // extern "C"
