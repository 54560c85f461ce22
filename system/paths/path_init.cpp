// Start-up of the path system: the special folders (application, support, standalone) and the
// order of the search path; the lookup of folders by name.
#include <cstring>
#include <string>

#include "rux_post.h"
#include "rux_symbol.h"
#include "app/appinfo.h"
#include "platform/plat_file.h"
#include "platform/plat_file_beside.h"
#include "path.h"
#include "pathwatch.h"

namespace {

short g_apppath = 0;
short g_supportpath = 0;
bool g_standalone = false;
bool g_started = false;

// The maker's folder inside the application folder, searched first.
const char kMakerFolder[] = "Orvane";

// The placeholder bound to "__pref_resfile__": its first 16-bit word is -1.
struct PrefResFile {
    short id;
    short spare;
};
PrefResFile g_prefresfile = {-1, 0};

// The id of an existing folder inside `parent`, or 0.
short existing_subfolder(short parent, const char *name) {
    std::string full;
    if (!rux::path_joinname(parent, name, full) || !plat::file_stat(full).folder) return 0;
    return rux::pathtable_idfor(full);
}

bool last_component_is(short path, const char *name) {
    std::string full;
    return rux::pathtable_fullname(path, full) && rux::path_lastcomponent(full) == name;
}

void bind_list_symbols() {
    gensym("__pathlist_search__")->thing = rux::pathlist_search();
    gensym("__pathlist_startup__")->thing = rux::pathlist_startup();
    gensym("__pathlist_help__")->thing = rux::pathlist_help();
    gensym("__pathlist_default__")->thing = rux::pathlist_default();
    gensym("__pref_resfile__")->thing = &g_prefresfile;
}

}  // namespace

namespace rux {

void path_setapppath(short path) { g_apppath = path; }
void path_setsupportpath(short path) { g_supportpath = path; }
bool path_isstandalone() { return g_standalone; }

// Builds the default list and the search path from the application folder; the lists are
// emptied first.
void path_startup_lists(const std::string &appfolder) {
    pathlist_clear(pathlist_search());
    pathlist_clear(pathlist_default());
    pathlist_clear(pathlist_standalone());
    g_apppath = g_supportpath = 0;
    g_standalone = false;
    std::string native;
    if (!path_nativename(appfolder, native) || !plat::file_stat(native).folder) return;
    g_apppath = pathtable_idfor(native);
    if (!g_apppath) return;
    path_build(pathlist_default(), g_apppath, 0);

    char collective[MAX_FILENAME_CHARS];
    collective_getappname(collective);
    g_standalone = path_nameexists(g_apppath, collective) != 0;

    if (!g_standalone) {
        short maker = existing_subfolder(g_apppath, kMakerFolder);
        g_supportpath = maker ? maker : g_apppath;
        if (t_pathlistnode *node = pathlist_newnode(g_supportpath, g_supportpath, 0, 1))
            pathlist_append(pathlist_search(), node);
        pathlist_scan(pathlist_search(), g_supportpath, g_supportpath, true);
        path_build(pathlist_search(), g_apppath, 1);
    } else {
        path_build(pathlist_search(), g_apppath, 0);
        if (short support = existing_subfolder(g_apppath, "support")) {
            path_build(pathlist_search(), support, 1);
            path_build(pathlist_standalone(), support, 1);
        }
    }
}

void path_setusesearchpath(long on) {
    if (on == 1 && g_apppath) path_build(pathlist_search(), g_apppath, 1);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void path_init(void) {
    if (g_started) return;
    g_started = true;
    // Why a file written was not put in place of the old one, where the system's error alone
    // would not say, goes to the console.
    plat::file_set_tell([](const char *line) { error("%s", line); });
    pathwatch_init();
    gensym("<none>");
    pathtable_init();
    std::string exe = plat::executable_path();
    size_t slash = exe.find_last_of('/');
    if (slash != std::string::npos) path_startup_lists(slash == 0 ? "/" : exe.substr(0, slash));
    bind_list_symbols();
}

RUX_API short path_getapppath(void) { return g_apppath; }

RUX_API short path_getsupportpath(void) { return g_supportpath; }

RUX_API short nameinpath(const char *name, short *path) {
    if (!name || !*name || !path) return -1;
    for (t_pathlistnode *n = *pathlist_search(); n; n = n->next)
        if (last_component_is(n->pathid, name)) {
            *path = n->pathid;
            return 0;
        }
    return -1;
}

RUX_API short path_nameinpath(const char *name, short parent, short *path) {
    if (!name || !*name || !path) return -1;
    for (t_pathlistnode *n = *pathlist_search(); n; n = n->next)
        if ((n->pathid == parent || n->parentid == parent) && last_component_is(n->pathid, name)) {
            *path = n->pathid;
            return 0;
        }
    return -1;
}

RUX_API short path_sysnameinpath(const char *name, short *path) {
    if (!name || !*name || !path) return -1;
    if (g_apppath && path_nameinpath(name, g_apppath, path) == 0) return 0;
    if (short support = g_apppath ? existing_subfolder(g_apppath, "support") : 0)
        if (path_nameinpath(name, support, path) == 0) return 0;
    if (g_supportpath && path_nameinpath(name, g_supportpath, path) == 0) return 0;
    return nameinpath(name, path);
}

RUX_API void path_namefromspec(const t_fsspec *rec, char *name) {
    if (!name) return;
    name[0] = 0;
    if (!rec) return;
    size_t len = rec->name[0];
    if (len > 63) len = 63;
    std::memcpy(name, rec->name + 1, len);
    name[len] = 0;
}

}  // extern "C"
