// The external loader: a library is opened by its full name, never through the library search
// path (an entry of a collective is first written into the collectives' private folder), and
// its "main" is run inside a class-definition context whose constructor entry becomes the
// object maker's constructor of the object name. A name that failed is not tried again before
// the next idle tick. The name table comes with the whole loader.
#include "app/loader_least.h"

#include "app/loader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_fileusage.h"
#include "rux_xpcoll.h"
#include "app/fileload.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/objmaker.h"
#include "platform/plat_dl.h"
#include "platform/plat_dl_support.h"
#include "system/locatefile.h"
#include "system/path.h"
#include "system/xpcoll.h"

namespace {

short g_loadpath = 0;
t_fourcc g_loadtype = 0;
// Names that failed to load are not tried again before the next idle tick.
std::set<std::string> g_failed;
bool g_clearpending = false;

void clear_failed(void *, t_symbol *, short, t_atom *) {
    g_failed.clear();
    g_clearpending = false;
}

short remember_failure(const char *filename) {
    g_failed.insert(filename);
    if (!g_clearpending) {
        g_clearpending = true;
        defer_low(nullptr, clear_failed, nullptr, 0, nullptr);
    }
    return -1;
}

bool file_in(short path, const std::string &name) {
    std::string full;
    struct stat st;
    return rux::path_joinname(path, name.c_str(), full) && ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr t_fourcc kJSON = FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kRuxb = FOURCC('r', 'u', 'x', 'b');
constexpr t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kExternal = FOURCC('i', 'L', 'a', 'F');
constexpr t_fourcc kExternalX = FOURCC('i', 'L', 'a', 'X');
constexpr t_fourcc kAny = FOURCC('?', '?', '?', '?');
constexpr t_fourcc kCollective = FOURCC('v', 'q', '@', 'c');
constexpr t_fourcc kCollectiveOld = FOURCC('r', 'u', 'x', 'c');

bool is_patcher(t_fourcc t) { return t == kJSON || t == kRuxb || t == kText; }
bool is_external(t_fourcc t) { return t == kExternal || t == kExternalX || t == kAny; }
bool is_collective(t_fourcc t) { return t == kCollective || t == kCollectiveOld; }

// The object name of an external file: its name without the suffix of external code.
t_symbol *external_objectname(const char *filename) {
    std::string base(filename);
    const std::string suffix = ".vqe";
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.resize(base.size() - suffix.size());
    return gensym(base.c_str());
}

void *load_patcher(const char *name, short path, t_fourcc type) {
    t_atom args[10];
    crosshatch(args);
    long err = 0;
    return fileload_extended(name, path, type, 10, args, &err);
}

}  // namespace

extern "C" {

short loader_openfile(short path, const char *name) {
    if (!name || !*name) return 0;
    static const t_fourcc types[] = {kExternal, kJSON, kRuxb, kText, kCollective};
    t_fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, types, 5, 1) != 0) return 0;
    const t_fourcc type = info.type;
    if (is_collective(type)) {
        if (path < 0) {
            rux::pathlist_cleardefault();
            rux::pathlist_append(rux::pathlist_default(), rux::pathlist_newnode(path, path, 0, 0));
        }
        xpcoll_open(name, path, type, 1, 0, 0);
        return 1;
    }
    if (is_external(type)) {
        loader_loadexternal(name, path, external_objectname(name));
        return 1;
    }
    if (is_patcher(type)) {
        if (void *loaded = load_patcher(name, path, type)) {
            object_method(loaded, gensym("vis"));
            recent_add(name, path, type, 0);
        } else {
            char full[MAX_PATH_CHARS];
            if (path_topathname(path, name, full) != 0) std::snprintf(full, sizeof(full), "%s", name);
            error("%s: patcher documents cannot be read yet", full);
        }
        return 1;
    }
    return 0;
}

void startup_loadfolder(const char *name) {
    short folder = 0;
    if (!name || path_sysnameinpath(name, &folder) != 0) return;
    t_folderiter *iter = path_openfolder(folder);
    if (!iter) return;
    t_fourcc type = 0;
    char file[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, file, 0)) {
        if (is_external(type)) {
            loader_loadexternal(file, folder, external_objectname(file));
        } else if (is_patcher(type)) {
            if (void *loaded = load_patcher(file, folder, type)) object_method(loaded, gensym("front"));
        }
    }
    path_closefolder(iter);
}

void loader_setpath(short path, t_fourcc type) {
    g_loadpath = path;
    g_loadtype = type;
}

short loader_loadexternal(const char *filename, short path, t_symbol *objname) {
    if (!filename || !*filename) return -1;
    if (path > 0) return rux::xpcoll_loadexternal(path, filename, objname);
    if (g_failed.count(filename)) return -1;
    std::string full;
    if (!rux::path_joinname(path, filename, full)) {
        error("Error %d loading external %s", ENOENT, filename);
        return remember_failure(filename);
    }
    std::string why;
    void *handle = plat::dl_open_supported(full, rux::loader_supportfolder(), &why);
    if (!handle) {
        struct stat st;
        int code = ::stat(full.c_str(), &st) == 0 ? ENOEXEC : ENOENT;
        error("Error %d loading external %s", code, filename);
        error("%s", why.c_str());
        return remember_failure(filename);
    }
    auto entry = reinterpret_cast<rux::t_extmain>(plat::dl_symbol(handle, "main", &why));
    if (!entry) {
        error("invalid external %s, undefined main", filename);
        plat::dl_close(handle);
        return remember_failure(filename);
    }
    rux::loader_runmain(entry, handle, filename, path, objname ? objname : gensym(filename));
    return 0;
}

}  // extern "C"

namespace rux {

void loader_runmain(t_extmain entry, void *module, const char *filename, short path, t_symbol *objname) {
    if (!entry || !objname) return;
    auto *block = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    if (!block) return;
    block->sym = objname;
    oldclass_begin(block, objname, path, filename ? gensym(filename) : nullptr);
    entry(module);
    if (filename) class_filenamealias(filename, objname->name);
    // The constructor that "setup" put into the entry is the object maker's constructor of the
    // object name. The entry itself lives as long as the class it starts.
    if (block->fun) objmaker_addconstructor(objname, block->fun, block->types);
    oldclass_finish(nullptr);
}

void *loader_newbyname(t_symbol *name, short ac, t_atom *av) {
    if (!name || !*name->name) return nullptr;
    short path = g_loadpath;
    g_loadpath = 0;
    if (!objmaker_constructor(name)) {
        // The file: the name itself, else the name with the suffix of external code.
        const std::string candidates[] = {name->name, std::string(name->name) + ".vqe"};
        std::string file;
        if (path) {
            for (const std::string &c : candidates)
                if (file_in(path, c)) {
                    file = c;
                    break;
                }
        } else {
            const t_fourcc type = FOURCC('i', 'L', 'a', 'F');
            for (const std::string &c : candidates) {
                char buffer[MAX_PATH_CHARS];
                std::strncpy(buffer, c.c_str(), sizeof(buffer) - 1);
                buffer[sizeof(buffer) - 1] = 0;
                short found = 0;
                if (locatefile_extended(buffer, &found, nullptr, &type, 1) == 0) {
                    file = buffer;
                    path = found;
                    break;
                }
            }
        }
        if (file.empty() || loader_loadexternal(file.c_str(), path, name) != 0) return nullptr;
        if (!objmaker_constructor(name)) return nullptr;
    }
    return newinstance(name, ac, av);
}

}  // namespace rux
