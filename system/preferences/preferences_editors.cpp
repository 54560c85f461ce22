// The menus of preference-editor patchers and of extras: the patchers of a support folder,
// listed in a menu and opened as one-copy documents.
#include <cstring>

#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_jmenu.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_loader.h"
#include "preferences_editors.h"

namespace {

// Builds two menus from the patchers of two folders and opens the file behind a chosen item. Each
// menu has its own FolderMenu, which remembers the folder and the table from command id to file. A
// build looks for the folder the first time only, then replaces the table and lets the menu
// enumeration fill it; opening looks the id up in that table, so a build must come first.
struct FolderMenu {
    bool looked = false;
    bool found = false;
    short path = 0;
    t_hashtab *commands = nullptr;
};

FolderMenu g_editors;
FolderMenu g_extras;

// A nonzero result leaves the file out of the menu. The match is case-sensitive and may lie
// anywhere in the name.
long skip_dsp_status(t_fourcc, const char *name, short) { return std::strstr(name, "DSP Status") != nullptr; }

// Without a folder the menu is left as it was. Otherwise the old table is freed and a new one
// filled, so ids must be looked up against the latest build.
void rebuild(FolderMenu &m, t_object *menu, t_object *command, long flags, t_jmenu_pathfilter filter) {
    if (!m.found) return;
    if (m.commands) freeobject(m.commands);
    m.commands = hashtab_new(0);
    jmenu_enumerate_path(reinterpret_cast<t_jmenu *>(menu), reinterpret_cast<t_jcommand *>(command), m.path, flags,
                         filter, 1, m.commands);
}

// The file behind the item id: its name and path id.
struct File {
    char name[MAX_FILENAME_CHARS];
    short path = 0;
};

// The name and path in f are meaningful only when this returns true; the name has no initial
// value.
bool file_for(FolderMenu &m, long id, File *f) {
    return jmenu_enumerate_getfile(m.commands, id, nullptr, f->name, &f->path, nullptr) == 0;
}

}  // namespace

namespace rux {

void prefeditors_buildmenu(t_object *menu, t_object *command) {
    if (!g_editors.looked) {
        // Set before the search, so a failed search is not repeated: a folder added later in the
        // run goes unnoticed.
        g_editors.looked = true;
        g_editors.found = path_sysnameinpath("preference-editors", &g_editors.path) == 0;
    }
    rebuild(g_editors, menu, command, 6, skip_dsp_status);
}

void prefeditors_fromcmd(long id) {
    post("prefeditors_fromcmd cmd %lx", static_cast<unsigned long>(id));
    File f;
    if (file_for(g_editors, id, &f)) onecopy_fileload(f.name, f.path);
}

void extrasmenu_build(t_object *menu, t_object *command) {
    if (!g_extras.looked) {
        g_extras.looked = true;
        short patches = 0;
        // Prefers "extras" inside the "patches" folder and tries the general lookup only if either
        // step fails. The && keeps patches from being used when it was not found.
        g_extras.found = (path_sysnameinpath("patches", &patches) == 0 &&
                          path_nameinpath("extras", patches, &g_extras.path) == 0) ||
                         path_sysnameinpath("extras", &g_extras.path) == 0;
    }
    rebuild(g_extras, menu, command, 3, nullptr);
}

void extrasmenu_open(long id) {
    File f;
    if (!file_for(g_extras, id, &f)) return;
    auto *loaded = static_cast<t_object *>(onecopy_fileload(f.name, f.path));
    // The loaded file may be something other than a patcher, so its class is checked before
    // "firstview" is asked for.
    if (!loaded || object_classname(loaded) != gensym("jpatcher")) return;
    if (auto *view = static_cast<t_object *>(object_attr_getobj(loaded, gensym("firstview"))))
        object_attr_setchar(view, gensym("listwindow"), 0);
}

// The table belongs to the menu and is freed by its next build, so callers must not keep the
// pointer.
t_hashtab *prefeditors_commands() { return g_editors.commands; }
t_hashtab *extrasmenu_commands() { return g_extras.commands; }

}  // namespace rux
