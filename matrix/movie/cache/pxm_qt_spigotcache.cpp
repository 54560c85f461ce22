// The audio cache's folder, write test, reveal and clear. Location 1 is "Orvane/spigot-cache"
// in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), 2 the support folder's, 3 the
// private temporary folder's; a folder symbol names the folder above "spigot-cache" (a name
// that ends in "spigot-cache" itself means its parent).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "matrix/core/pxm_settings.h"
#include "matrix/movie/cache/pxm_qt_spigotcache.h"
#include "platform/plat_file.h"
#include "rux_atom.h"
#include "rux_path.h"
#include "rux_post.h"

extern char **environ;

namespace pxm {

namespace fs = std::filesystem;

namespace {

constexpr const char *kCacheName = "spigot-cache";

bool is_folder(const std::string &p) {
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string without_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The user's cache folder.
std::string user_cache() {
    if (const char *x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') return without_slash(x);
    if (const char *h = std::getenv("HOME"); h && h[0] == '/') return without_slash(h) + "/.cache";
    return std::string();
}

// The folder above "spigot-cache" for a location; empty (posted) when there is none.
std::string base_of(long location) {
    if (location == 1) {
        const std::string cache = user_cache();
        if (cache.empty()) {
            error("pxm.qt.movie: error locating user-domain Application Data folder");
            return std::string();
        }
        std::error_code ec;
        fs::create_directories(cache + "/Orvane", ec);
        if (!is_folder(cache + "/Orvane")) {
            error("pxm.qt.movie: error %d path_createfolder looking for or creating user-domain Orvane folder",
                  ec ? ec.value() : -1);
            return std::string();
        }
        return cache + "/Orvane";
    }
    const short id = location == 2 ? path_getsupportpath() : path_gettempfolder();
    char full[MAX_PATH_CHARS];
    if (!id || path_topathname(id, "", full) != 0 || !full[0]) {
        if (location == 3) error("pxm.qt.movie: error locating temporary folder");
        return std::string();
    }
    return without_slash(full);
}

// The folder above "spigot-cache" that the setting names: the symbol's folder, or a location.
std::string base_by_setting(bool *none) {
    *none = false;
    const t_atom a = spigot_cache_get();
    if (a.a_type == A_LONG || a.a_type == A_FLOAT) {
        const long location = static_cast<long>(atom_getlong(&a));
        if (location <= 0) {
            *none = true;
            return std::string();
        }
        return base_of(std::min(location, 3L));
    }
    // Until the setting is written the cache lies in the default location.
    if (a.a_type != A_SYM) return base_of(1);
    std::string text = a.a_w.w_sym ? a.a_w.w_sym->name : "";
    const std::string tail = std::string("/") + kCacheName;
    if (text.size() >= tail.size() + 1 && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        text.erase(text.size() - tail.size());
    else if (text.size() >= tail.size() + 1 && text.compare(text.size() - tail.size() - 1, tail.size() + 1, tail + "/") == 0)
        text.erase(text.size() - tail.size() - 1);
    if (!is_folder(text)) {
        error("pxm.qt.movie: error resolving spigot-cache path %s, using default location",
              a.a_w.w_sym ? a.a_w.w_sym->name : "");
        return base_of(1);
    }
    return without_slash(text);
}

}  // namespace

std::string pxm_qt_spigotcache_folder(long which) {
    std::string base;
    if (which == 0) {
        bool none = false;
        base = base_by_setting(&none);
        if (none) return std::string();
    } else if (which >= 1 && which <= 3) {
        base = base_of(which);
    }
    if (base.empty()) return std::string();
    const std::string folder = base + "/" + kCacheName;
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (!is_folder(folder)) {
        error("pxm.qt.movie: error %d path_createfolder looking for or creating spigot-cache folder", ec ? ec.value() : -1);
        return std::string();
    }
    return folder;
}

short pxm_qt_spigotcache_getfolder(long which) {
    const std::string folder = pxm_qt_spigotcache_folder(which);
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    if (folder.empty() || path_frompathname(folder.c_str(), &id, name) != 0) return 0;
    return id;
}

t_pxm_result pxm_qt_spigotcache_checkwrite(const char *folder) {
    if (!folder || !is_folder(folder)) return PXM_ERR_GENERIC;
    // A new file of its own: a user's file of any name is never touched.
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string probe = without_slash(folder) + "/.trashme-" + std::to_string(rd()) + ".txt";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return PXM_ERR_NONE;
        }
        if (errno != EEXIST) break;
    }
    return PXM_ERR_GENERIC;
}

void pxm_qt_spigotcache_reveal(short path) {
    char full[MAX_PATH_CHARS];
    if (!path || path_topathname(path, "", full) != 0) return;
    // The desktop's opener, given the folder as one argument (no shell).
    char *argv[] = {const_cast<char *>("xdg-open"), full, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        error("pxm.qt.movie: could not show the folder %s", full);
}

long pxm_qt_spigotcache_deletenext(t_folderiter *listing, int32_t *failed, short folder) {
    char name[MAX_FILENAME_CHARS];
    t_fourcc type = 0;
    for (int32_t skip = *failed; skip > 0; --skip)
        if (!path_foldernextfile(listing, &type, name, 0)) return 0;
    while (path_foldernextfile(listing, &type, name, 0)) {
        char full[MAX_PATH_CHARS];
        // Files only: a folder inside is one that cannot be deleted.
        if (path_topathname(folder, name, full) == 0 && ::unlink(full) == 0) return 1;
        ++*failed;
    }
    return 0;
}

void pxm_qt_spigotcache_clear() {
    const short folder = pxm_qt_spigotcache_getfolder(0);
    if (!folder) return;
    // A listing of the folder each time one file was deleted, until a pass deletes nothing.
    int32_t failed = 0;
    for (long deleted = 1; deleted;) {
        t_folderiter *listing = path_openfolder(folder);
        if (!listing) return;
        deleted = pxm_qt_spigotcache_deletenext(listing, &failed, folder);
        path_closefolder(listing);
    }
}

}  // namespace pxm
