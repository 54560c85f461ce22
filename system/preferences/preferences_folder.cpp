// The preferences folder in the user's application-data folder, its sub-folders, and the safe
// replacement of the files kept there.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rux_path.h"
#include "rux_textprefs.h"
#include "rux_sysfile.h"
#include "system/paths/path.h"
#include "system/paths/toolfile_save.h"
#include "preferences.h"

namespace {

// Finds and creates the preferences folders and replaces files in them. The names are built from
// the environment, the folders are made as needed, and preferences_getpath turns the result into a
// path id for the rest of the program. A shared flag records that another instance holds the
// settings, and preferences_replacefile then writes nothing.
bool g_heldelsewhere = false;

const char kMakerFolder[] = "Orvane";
const char kDefaultName[] = "Rux 5 Preferences";

std::string appdata_folder() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is accepted; a relative one would depend on the current directory, so
    // HOME is tried instead.
    if (xdg && *xdg == '/') return xdg;
    const char *home = std::getenv("HOME");
    // An empty string tells the callers that there is no base folder, and they stop before joining
    // names to it.
    if (!home || *home != '/') return std::string();
    return std::string(home) + "/.config";
}

bool is_folder(const std::string &name) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and any missing parents (the application-data folder may not exist yet).
bool make_folders(const std::string &name) {
    if (name.empty()) return false;
    if (is_folder(name)) return true;
    size_t slash = name.find_last_of('/');
    // Parents are made first by recursion. For "/a/b/c" with only "/a" present, it makes "/a/b"
    // and then "/a/b/c". The slash > 0 test stops at the root.
    if (slash != std::string::npos && slash > 0 && !make_folders(name.substr(0, slash))) return false;
    // Another process may create the folder after the check above, so EEXIST is accepted if a
    // folder is really there; a plain file of that name still fails.
    return ::mkdir(name.c_str(), 0700) == 0 || (errno == EEXIST && is_folder(name));
}

}  // namespace

namespace rux {

std::string preferences_appdatafolder() { return appdata_folder(); }

// An empty result with *err at 0 means that no base folder is known; a nonzero *err means that
// making the folder failed.
std::string preferences_makerfolder(int *err) {
    if (err) *err = 0;
    std::string base = appdata_folder();
    if (base.empty()) return base;
    std::string maker = base + "/" + kMakerFolder;
    if (!make_folders(maker)) {
        if (err) *err = errno ? errno : EIO;
        return std::string();
    }
    return maker;
}

// Only builds the name and touches no disk. The name "Studio" gives a last folder called "Studio
// Files"; null or empty uses kDefaultName.
std::string preferences_foldername(const char *name) {
    std::string base = appdata_folder();
    if (base.empty()) return base;
    std::string leaf = name && *name ? name : kDefaultName;
    return base + "/" + kMakerFolder + "/" + leaf + " Files";
}

// The create flag governs only the last folder: the two above it are made even when create is
// false.
std::string preferences_makefolder(const char *name, bool create) {
    std::string base = appdata_folder();
    if (base.empty() || !make_folders(base)) return std::string();
    std::string maker = base + "/" + kMakerFolder;
    if (!make_folders(maker)) return std::string();
    std::string folder = preferences_foldername(name);
    if (!is_folder(folder)) {
        if (!create) return std::string();
        if (::mkdir(folder.c_str(), 0700) != 0 && !is_folder(folder)) return std::string();
    }
    return folder;
}

void preferences_setheldelsewhere(bool on) { g_heldelsewhere = on; }
bool preferences_heldelsewhere() { return g_heldelsewhere; }

short preferences_getpath(const char *name, bool create, short *path) {
    const std::string folder = preferences_makefolder(name, create);
    if (folder.empty()) return -1;
    short id = pathtable_idfor(folder);
    // An id of 0 means that the path table has none for this folder, so it is reported as a
    // failure.
    if (!id) return -1;
    if (path) *path = id;
    return 0;
}

int preferences_replacefile(short path, const char *name, const std::string &text) {
    // Another instance writes these settings: this one leaves them to it.
    if (g_heldelsewhere) return 0;
    if (!name || !*name) return ENOENT;
    SafeSave save;
    if (int err = save.open(name, path)) return err;
    t_ptr_size count = text.size();
    // Cleared so that an old errno is not reported for this write. A short write counts as a
    // failure too, with EIO when the system gave no reason.
    errno = 0;
    if (sysfile_write(save.file(), &count, text.data()) != 0 || count != text.size()) return errno ? errno : EIO;
    // Reached only after the whole text is written, so an incomplete file is not committed.
    return save.commit();
}

}  // namespace rux

extern "C" {

RUX_API short preferences_path(const char *name, short create, short *path) {
    return rux::preferences_getpath(name, create != 0, path);
}

RUX_API short preferences_subpath(const char *name, short path, short create, short *subpath) {
    if (!name || !*name || !subpath) return -1;
    // An existing folder is used as it is; creation is tried only when the lookup fails and the
    // caller asked for it.
    if (path_getpath(path, name, subpath) == 0) return 0;
    if (!create) return -1;
    return path_createfolder(path, name, subpath);
}

}  // extern "C"
