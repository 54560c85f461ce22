// Path lists: the search, start-up, help, default, action and standalone support lists, their
// building (with the depth-first scan of subfolders) and their upkeep.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "platform/plat_file.h"
#include "platform/threads/plat_quit.h"
#include "system/files/filewatcher.h"
#include "path.h"
#include "pathcache.h"
#include "pathwatch.h"

namespace {

// Keeps six singly linked lists of folders, with path ids as entries. path_build puts a folder in
// a list and, when asked, has pathlist_scan add the tree below it through pathlist_newnode and
// pathlist_append. A node remembers its root and its parent, so a whole tree can later be taken
// out by root and a vanished folder together with its descendants. The search list is special:
// appending to it also starts a file watcher and enters the folder in the path cache. The list
// heads are plain globals changed without a lock here.
t_pathlistnode *g_search = nullptr;
t_pathlistnode *g_startup = nullptr;
t_pathlistnode *g_help = nullptr;
t_pathlistnode *g_default = nullptr;
t_pathlistnode *g_action = nullptr;
t_pathlistnode *g_standalone = nullptr;

const t_fourcc kFolderType = FOURCC('f', 'o', 'l', 'd');

// Walks the links rather than the nodes, so the head needs no special case. The cache call reads
// the node's id, so it has to come before the node is freed.
void remove_node(t_pathlistnode **list, t_pathlistnode *node) {
    for (t_pathlistnode **p = list; *p; p = &(*p)->next)
        if (*p == node) {
            *p = node->next;
            break;
        }
    rux::pathcache_removefolder(node->pathid);
    rux::pathlist_freenode(node);
}

}  // namespace

namespace rux {

std::vector<std::string> path_subfolders(short folder, bool skip_images) {
    std::vector<std::string> names;
    // A quit asked during a walk of a large tree, or taken up before it, ends it while the
    // folder is read, or here, between files.
    t_folderiter *iter = path_openfolder_unlessquitting(folder);
    if (!iter) return names;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, name, 0)) {
        if (plat::quit_underway()) break;
        // Skipping names with a leading dot leaves out "." and ".." as well as hidden folders.
        if (type != kFolderType || name[0] == '.') continue;
        if (skip_images && std::string(name) == "images") continue;
        names.emplace_back(name);
    }
    // Reached after an early break too, so the iterator is closed on every way out once it was
    // opened.
    path_closefolder(iter);
    return names;
}

// Answers false when the id has no name or the name is not a folder; `key` is then left as it was.
bool path_folderkey(short folder, FolderKey &key) {
    std::string full;
    if (!pathtable_fullname(folder, full)) return false;
    plat::FileStat st = plat::file_stat(full);
    if (!st.folder) return false;
    key = {st.device, st.inode};
    return true;
}


// These hand out the address of the head, so callers can change an empty list, and pathlist_append
// can recognise the search list by that address.
t_pathlistnode **pathlist_search() { return &g_search; }
t_pathlistnode **pathlist_startup() { return &g_startup; }
t_pathlistnode **pathlist_help() { return &g_help; }
t_pathlistnode **pathlist_default() { return &g_default; }
t_pathlistnode **pathlist_action() { return &g_action; }
t_pathlistnode **pathlist_standalone() { return &g_standalone; }

t_pathlistnode *pathlist_newnode(short path, short root, short parent, short recursive) {
    auto *node = reinterpret_cast<t_pathlistnode *>(getbytes(sizeof(t_pathlistnode)));
    if (!node) return nullptr;
    node->pathid = path;
    node->rootid = root;
    node->rescan = 0;
    node->next = nullptr;
    node->parentid = parent;
    node->recursive = recursive;
    node->watcher = nullptr;
    return node;
}

void pathlist_freenode(t_pathlistnode *node) {
    if (!node) return;
    if (node->watcher) object_free(node->watcher);
    freebytes(node, sizeof(t_pathlistnode));
}

// Takes over the node: a duplicate path id is freed here and answered with 0, so the caller must
// not touch the node after a 0 for a valid list. A path id therefore stands at most once in a
// list.
short pathlist_append(t_pathlistnode **list, t_pathlistnode *node) {
    if (!list || !node) return 0;
    t_pathlistnode **p = list;
    for (; *p; p = &(*p)->next)
        if ((*p)->pathid == node->pathid) {
            pathlist_freenode(node);
            return 0;
        }
    // Only search folders are watched and cached. A null watcher is tolerated: the node joins the
    // list without one.
    if (list == &g_search) {
        node->watcher = filewatcher_new(pathwatch_object(), node->pathid, "");
        if (node->watcher) filewatcher_start(node->watcher);
        pathcache_addfolder(node->pathid);
    }
    node->next = nullptr;
    *p = node;
    return 1;
}

void pathlist_clear(t_pathlistnode **list) {
    if (!list) return;
    while (t_pathlistnode *node = *list) {
        *list = node->next;
        pathlist_freenode(node);
    }
}

void pathlist_cleardefault() { pathlist_clear(&g_default); }

// Walks depth first with its own stack, so deep trees don't use up the call stack. If A holds B
// and C, and B holds D, the nodes are appended as B, D, C. The start folder itself is not
// appended; path_build does that first.
void pathlist_scan(t_pathlistnode **list, short folder, short root, bool skip_images) {
    struct Frame {
        short folder;
        std::vector<std::string> candidates;
        size_t next = 0;
    };
    // Folders met in this scan, by device and inode: a symbolic link back into the tree is
    // not followed a second time.
    std::set<rux::FolderKey> visited;
    rux::FolderKey key;
    // The start folder counts as met, so a link leading back to it is not added below itself.
    if (path_folderkey(folder, key)) visited.insert(key);
    std::vector<Frame> stack;
    stack.push_back({folder, path_subfolders(folder, skip_images)});
    while (!stack.empty()) {
        if (plat::quit_underway()) return;
        // This reference is good only until the push_back below, which may move the frames.
        Frame &top = stack.back();
        if (top.next >= top.candidates.size()) {
            stack.pop_back();
            continue;
        }
        const std::string name = top.candidates[top.next++];
        const short parent = top.folder;
        std::string full;
        if (!path_joinname(parent, name.c_str(), full)) continue;
        short id = pathtable_idfor(full);
        if (!id) return;  // the table is full (reported there): nothing more can be added
        if (!path_folderkey(id, key) || !visited.insert(key).second) continue;
        t_pathlistnode *node = pathlist_newnode(id, root, parent, 1);
        if (!node) return;
        // A folder already in the list is not descended into, since its append answers 0.
        if (pathlist_append(list, node)) stack.push_back({id, path_subfolders(id, skip_images)});
    }
}

void path_removedisappeared(short path) {
    // Children first, depth first, then the folder itself.
    std::vector<short> children;
    // The ids are collected first because the recursion unlinks and frees nodes of the very list
    // walked here.
    for (t_pathlistnode *n = g_search; n; n = n->next)
        if (n->parentid == path && n->pathid != path) children.push_back(n->pathid);
    for (short child : children) path_removedisappeared(child);
    for (t_pathlistnode *n = g_search; n; n = n->next)
        if (n->pathid == path) {
            remove_node(&g_search, n);
            // The node is freed by now, so the loop must not go on to read its next link.
            break;
        }
}

void pathlist_post(t_pathlistnode **list) {
    if (!list) return;
    for (t_pathlistnode *n = *list; n; n = n->next) {
        std::string full;
        if (pathtable_fullname(n->pathid, full)) post(" %s", full.c_str());
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

// The folder is its own root with parent 0, and the scan gives every subfolder the same root. The
// answer tells only whether the folder itself was new; the scan runs even when it was already
// listed.
RUX_API short path_build(t_pathlistnode **list, short path, short recursive) {
    if (!list || path == 0) return 0;
    short result = 0;
    if (t_pathlistnode *node = pathlist_newnode(path, path, 0, recursive ? 1 : 0)) result = pathlist_append(list, node);
    if (recursive) pathlist_scan(list, path, path, false);
    return result;
}

// Steps through a list by id, with 0 as the start. For a list of -3 and -7, successive calls give
// -3, then -7, then answer -1 and leave -7 in place. An id no longer in the list also gives -1.
RUX_API short path_getnext(t_pathlistnode **list, short *path) {
    if (!list || !path) return -1;
    t_pathlistnode *n = *list;
    if (*path == 0) {
        if (!n) return -1;
        *path = n->pathid;
        return 0;
    }
    for (; n; n = n->next)
        if (n->pathid == *path) {
            if (!n->next) return -1;
            *path = n->next->pathid;
            return 0;
        }
    return -1;
}

RUX_API short path_getdefault(void) { return g_default ? g_default->pathid : 0; }

RUX_API void path_setdefault(short path, short recursive) {
    // Real ids are negative, so 0 or a positive value leaves the present default untouched.
    if (path >= 0) return;
    pathlist_clear(&g_default);
    path_build(&g_default, path, recursive);
}

RUX_API void path_setdefaultsingle(short path) {
    if (path >= 0) return;
    pathlist_clear(&g_default);
    path_build(&g_default, path, 0);
}

RUX_API short path_removepath(short path) {
    path_removefromlist(&g_search, path);
    return 0;
}

// Takes out every node built under the given root, not just the root folder.
RUX_API t_pathlistnode **path_removefromlist(t_pathlistnode **list, short rootid) {
    if (!list) return list;
    t_pathlistnode **p = list;
    while (*p) {
        t_pathlistnode *node = *p;
        if (node->rootid == rootid) {
            *p = node->next;
            pathcache_removefolder(node->pathid);
            pathlist_freenode(node);
        } else {
            // The link moves on only when nothing was removed; after a removal it already points
            // at the next node to test.
            p = &node->next;
        }
    }
    return list;
}

// Index 0 changes the list only. Any other index also records the folder in the preferences, where
// a negative one picks a free entry.
RUX_API short path_addpath(short path, short recursive, long index) {
    path_build(&g_search, path, recursive);
    if (index != 0) {
        std::string full, slash;
        if (pathtable_fullname(path, full) && path_conform(full, slash, PATH_STYLE_OWN, PATH_TYPE_ASIS))
            path_setprefstring(1, index, gensym(slash.c_str()), recursive != 0, gensym("<none>"), 0);
    }
    return 0;
}

RUX_API short path_addnamed(long kind, const char *fullname, short recursive) {
    t_pathlistnode **list = kind == 0 ? &g_startup : kind == 1 ? &g_search : kind == 3 ? &g_help : nullptr;
    // Kinds without a list answer kind minus 3, so 2 gives -1 and 4 gives 1.
    if (!list) return static_cast<short>(kind - 3);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    short err = path_frompathname(fullname, &path, name);
    if (err) return err;
    path_build(list, path, recursive);
    return 0;
}

}  // extern "C"
