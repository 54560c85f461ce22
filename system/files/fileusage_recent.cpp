// The recent-files list behind the control object's recent-files menu. This runtime records no
// recent files, so the list stays empty; its settings file is still read once, as its messages
// may carry other settings.
#include "rux_fileusage.h"
#include "rux_linklist.h"
#include "rux_path.h"
#include "rux_textprefs.h"
#include "app/menus/jmenu.h"
#include "fileusage.h"
#include "system/preferences/preferences.h"

namespace {

// An entry: the file's name and the id of the menu item made for it.
struct RecentEntry {
    t_symbol *name;
    long itemid;
};

t_linklist *g_list = nullptr;
bool g_read = false;

long match_id(void *item, void *arg) {
    return static_cast<RecentEntry *>(item)->itemid == *static_cast<long *>(arg);
}

}  // namespace

namespace rux {

void recent_recordfile(t_symbol *, t_symbol *fullname, long) {
    // Accepted and not recorded.
    if (!fullname) return;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname(fullname->name, &path, name);
}

}  // namespace rux

extern "C" {

RUX_API long recent_add(const char *, short, t_fourcc, long) { return 0; }

RUX_API void recent_read(void) {
    if (g_read) return;
    if (!g_list) {
        g_list = linklist_new();
        if (g_list) linklist_flags(g_list, 4);
    }
    short folder = 0;
    if (rux::preferences_getpath("", true, &folder) == 0) textpreferences_read("recentitems.txt", 0, 0);
    g_read = true;
}

RUX_API void recent_buildmenu(t_object *menu, t_object *command) {
    recent_read();
    jmenu_clearenums(reinterpret_cast<t_jmenu *>(menu), reinterpret_cast<t_jcommand *>(command));
    if (!g_list) return;
    long count = linklist_getsize(g_list);
    for (long i = 0; i < count; ++i) {
        auto *entry = static_cast<RecentEntry *>(linklist_getindex(g_list, i));
        if (entry) entry->itemid = jmenu_appenddataitem(nullptr, reinterpret_cast<t_jmenu *>(menu), command, entry->name->name);
    }
}

RUX_API void *recent_findcmd(long id) {
    if (!g_list) return nullptr;
    void *found = nullptr;
    linklist_findfirst(g_list, &found, match_id, &id);
    return found;
}

}  // extern "C"
