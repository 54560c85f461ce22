// The menus of preference-editor patchers and of extras: the patchers of a support folder,
// listed in a menu and opened as one-copy documents.
#include <cstring>

#include "rux_attr.h"
#include "rux_hashtab.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "app/jmenu_enum.h"
#include "rux_loader.h"
#include "system/preferences_editors.h"

namespace {

// One menu's state. The folder is searched for once and a failure is remembered too, so a folder
// added later is not noticed. The path counts only when found is true; commands belongs to the
// last build.
struct FolderMenu {
    bool looked = false;
    bool found = false;
    short path = 0;
    t_hashtab *commands = nullptr;
};

FolderMenu g_editors;
FolderMenu g_extras;

// Nonzero means leave the file out; the match is case-sensitive and may be anywhere in the name.
long skip_dsp_status(const char *name) { return std::strstr(name, "DSP Status") != nullptr; }

// Without a folder the menu is left untouched. Otherwise a fresh table replaces the old one, so
// command ids are looked up among the last build's items only.
void rebuild(FolderMenu &m, t_object *menu, t_object *target, long flags, long (*filter)(const char *)) {
    if (!m.found) return;
    if (m.commands) freeobject(m.commands);
    m.commands = hashtab_new(0);
    jmenu_enumerate_path(menu, target, m.path, flags, filter, 1, m.commands);
}

// The table is keyed by the number itself cast to a pointer, not by a real symbol. Gives null
// before the first build and for an unknown id.
rux::JmenuFileEntry *entry_for(FolderMenu &m, long id) {
    t_object *value = nullptr;
    if (!m.commands ||
        hashtab_lookup(m.commands, reinterpret_cast<t_symbol *>(static_cast<intptr_t>(id)), &value) != RUX_ERR_NONE)
        return nullptr;
    return reinterpret_cast<rux::JmenuFileEntry *>(value);
}

}  // namespace

namespace rux {

void prefeditors_buildmenu(t_object *menu, t_object *target) {
    if (!g_editors.looked) {
        g_editors.looked = true;
        g_editors.found = path_sysnameinpath("preference-editors", &g_editors.path) == 0;
    }
    rebuild(g_editors, menu, target, 6, skip_dsp_status);
}

void prefeditors_fromcmd(long id) {
    // The id is posted in hexadecimal: 26 shows as 1a.
    post("prefeditors_fromcmd cmd %lx", static_cast<unsigned long>(id));
    if (JmenuFileEntry *e = entry_for(g_editors, id)) onecopy_fileload(e->name->name, e->path);
}

void extrasmenu_build(t_object *menu, t_object *target) {
    if (!g_extras.looked) {
        g_extras.looked = true;
        short patches = 0;
        // "extras" inside "patches" wins; the && keeps an unset patches id from being used, and
        // the system folder "extras" is the fallback.
        g_extras.found = (path_sysnameinpath("patches", &patches) == 0 &&
                          path_nameinpath("extras", patches, &g_extras.path) == 0) ||
                         path_sysnameinpath("extras", &g_extras.path) == 0;
    }
    rebuild(g_extras, menu, target, 3, nullptr);
}

void extrasmenu_open(long id) {
    JmenuFileEntry *e = entry_for(g_extras, id);
    if (!e) return;
    auto *loaded = static_cast<t_object *>(onecopy_fileload(e->name->name, e->path));
    // Symbols are unique, so comparing pointers compares names. Only a patcher has its first
    // view's "listwindow" cleared.
    if (!loaded || object_classname(loaded) != gensym("jpatcher")) return;
    if (auto *view = static_cast<t_object *>(object_attr_getobj(loaded, gensym("firstview"))))
        object_attr_setchar(view, gensym("listwindow"), 0);
}

t_hashtab *prefeditors_commands() { return g_editors.commands; }
t_hashtab *extrasmenu_commands() { return g_extras.commands; }

}  // namespace rux
