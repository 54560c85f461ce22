// The "path_watch" object: owner of the watchers of the search list's folders. A change in a
// watched folder makes the main thread rescan that folder: a folder that vanished leaves the
// search list with everything below it, new subfolders of a recursive folder join it, vanished
// ones leave it, and the folder's files are cached anew.
#include "pathwatch.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "platform/plat_file.h"
#include "platform/threads/plat_quit.h"
#include "path.h"
#include "pathcache.h"

namespace {

t_class *g_class = nullptr;
t_object *g_object = nullptr;

void *pathwatch_new() { return object_alloc(g_class); }

t_pathlistnode *search_node(short path) {
    for (t_pathlistnode *n = *rux::pathlist_search(); n; n = n->next)
        if (n->pathid == path) return n;
    return nullptr;
}

bool folder_exists(short path) {
    std::string full;
    return rux::pathtable_fullname(path, full) && plat::file_stat(full).folder;
}

void mark_below(short path) {
    for (t_pathlistnode *n = *rux::pathlist_search(); n; n = n->next)
        if (n->parentid == path && n->pathid != path && !n->rescan) {
            n->rescan = 1;
            mark_below(n->pathid);
        }
}

void rescan(short folder, short root, std::set<rux::FolderKey> &visited) {
    for (const std::string &name : rux::path_subfolders(folder, false)) {
        std::string full;
        if (!rux::path_joinname(folder, name.c_str(), full)) continue;
        short id = rux::pathtable_idfor(full);
        rux::FolderKey key;
        if (!id || !rux::path_folderkey(id, key) || !visited.insert(key).second) continue;
        if (t_pathlistnode *known = search_node(id)) {
            known->rescan = 0;
        } else {
            t_pathlistnode *node = rux::pathlist_newnode(id, root, folder, 1);
            if (!node || !rux::pathlist_append(rux::pathlist_search(), node)) continue;
        }
        rescan(id, root, visited);
    }
}

void *pathwatch_filechanged(t_object *, const char *, long pathword) {
    // A quit under way cuts folder listings short, and a folder left out of a listing would leave
    // the search list as vanished: the rescan waits for a program that runs on.
    if (plat::quit_underway()) return nullptr;
    short path = static_cast<short>(pathword);
    if (!folder_exists(path)) {
        rux::path_removedisappeared(path);
        return nullptr;
    }
    t_pathlistnode *node = search_node(path);
    if (node && node->recursive) {
        for (t_pathlistnode *n = *rux::pathlist_search(); n; n = n->next) n->rescan = 0;
        node->rescan = 1;
        mark_below(path);
        std::set<rux::FolderKey> visited;
        rux::FolderKey key;
        if (rux::path_folderkey(path, key)) visited.insert(key);
        rescan(path, node->rootid, visited);
        // A quit that came meanwhile cut the listings short: what they left out has not vanished,
        // and the folder's files are read again, should the program run on, at its next change.
        if (plat::quit_underway()) return nullptr;
        if ((node = search_node(path))) node->rescan = 0;
        // Whatever is still marked has vanished.
        std::vector<short> vanished;
        for (t_pathlistnode *n = *rux::pathlist_search(); n; n = n->next)
            if (n->rescan) vanished.push_back(n->pathid);
        for (short id : vanished)
            if (search_node(id)) rux::path_removedisappeared(id);
    }
    if (rux::pathcache_exists() && !plat::quit_underway()) {
        rux::pathcache_removefolder(path);
        rux::pathcache_addfolder(path);
    }
    return nullptr;
}

}  // namespace

namespace rux {

void pathwatch_init() {
    if (g_object) return;
    if (!g_class) {
        t_class *c = class_new("path_watch", reinterpret_cast<t_method>(pathwatch_new), nullptr, sizeof(t_object),
                               nullptr, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<t_method>(pathwatch_filechanged), "filechanged", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_class = c;
    }
    g_object = static_cast<t_object *>(object_new(gensym("nobox"), gensym("path_watch")));
}

t_object *pathwatch_object() { return g_object; }

}  // namespace rux
