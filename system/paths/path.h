// Internals of the path system shared by the table, the lists, the name conversion, the file
// operations and the watchers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rux_path.h"

// One folder of a path list.
struct t_pathlistnode {
    short pathid;
    short rootid;     // the id added to the list through whose subfolders this node was reached
    short rescan;     // mark used while a changed folder is rescanned
    t_pathlistnode *next;
    short parentid;   // the folder whose scan produced this node; 0 for a folder added directly
    short recursive;  // 1 when the folder's subfolders belong to the list
    t_object *watcher;
};

namespace rux {

// --- the path table (path_table.cpp)
// Makes the table and the path lock (start-up).
void pathtable_init();
// The id of the folder with this full (native, normalised) name: the existing one, else a new
// one; 0 when the table cannot take another folder (which is reported once).
short pathtable_idfor(const std::string &fullname);
// The full name of a folder id (0: the default folder), or false when the id names none.
bool pathtable_fullname(short path, std::string &fullname);
// The number of slots of the table (slot 0 included).
long pathtable_slotcount();

// --- names (path_names.cpp)
// The C++ form of path_nameconform; false when the type's condition fails.
bool path_conform(const std::string &src, std::string &dst, long style, long type);
// The absolute, normalised native name of a name in any spelling; false for names that
// name nothing here (volumes) or that are too long.
bool path_nativename(const std::string &name, std::string &native);
// The native name of `name` inside folder `path` (which must exist); false when either does
// not resolve. The file itself need not exist.
bool path_joinname(short path, const char *name, std::string &native);
// The last component of a full name.
std::string path_lastcomponent(const std::string &fullname);

// --- special paths (path_init.cpp)
void path_setapppath(short path);
// Builds the default list and the search path from the application folder (the lists are
// emptied first); path_init does this with the executable's folder.
void path_startup_lists(const std::string &appfolder);
void path_setsupportpath(short path);
bool path_isstandalone();

// --- folder iteration (folder.cpp)
// path_openfolder for the walks nobody waits for (search-list scans, rescans, the file cache):
// null, having read no further, once a quit is under way (plat::quit_underway), which is asked
// between every few hundred entries read and looked at.
t_folderiter *path_openfolder_unlessquitting(short path);

// --- lists (path_lists.cpp)
t_pathlistnode **pathlist_search();
t_pathlistnode **pathlist_startup();
t_pathlistnode **pathlist_help();
t_pathlistnode **pathlist_default();
t_pathlistnode **pathlist_action();
t_pathlistnode **pathlist_standalone();
// A node {path, root, parent, recursive} from the small-block pools.
t_pathlistnode *pathlist_newnode(short path, short root, short parent, short recursive);
void pathlist_freenode(t_pathlistnode *node);
// Appends unless the list holds the id already (then the node is freed); 1 when appended.
short pathlist_append(t_pathlistnode **list, t_pathlistnode *node);
// Frees every node of the list.
void pathlist_clear(t_pathlistnode **list);
void pathlist_cleardefault();
// A folder's identity on disk (device, inode), so that scans enter each folder once whatever
// links lead to it; false when the path is no folder.
using FolderKey = std::pair<uint64_t, uint64_t>;
bool path_folderkey(short folder, FolderKey &key);
// The names of a folder's subfolders in iteration order, hidden ones left out, and a subfolder
// named "images" too with `skip_images`. A quit under way cuts the list short (or leaves it
// empty): a caller that takes a missing name for a vanished folder asks plat::quit_underway.
std::vector<std::string> path_subfolders(short folder, bool skip_images);
// Scans the subfolders of `folder` into the list, depth first: nodes {id, root, folder, 1}.
// With `skip_images` a subfolder named "images" is left out with everything below it.
void pathlist_scan(t_pathlistnode **list, short folder, short root, bool skip_images);
// Removes a folder that disappeared from the search list, with every node below it.
void path_removedisappeared(short path);
// Posts each folder of the list as " %s" with its full name.
void pathlist_post(t_pathlistnode **list);
// Posts the start-up line of the "paths" listing.
void path_poststartup();
// The whole "paths" listing of the control object.
void path_postall();

// --- the temporary folder (fileops_temp.cpp)
// Deletes the files made by path_copytotempfile and the private temporary folder (quit).
void path_deletetempfiles();

// --- the named search-path table (path_prefs.cpp)
long path_prefentries_count();
// The index of the last entry whose path or label is not "<none>" (at least 1).
long path_prefentries_inuse();
// Back to the start: 16 entries of "<none>", no start-up or help path (tests).
void path_prefentries_reset();

// --- control-object messages (path_messages.cpp)
void path_msg_setsearchpath(long argc, t_atom *argv, bool recursive);
void path_msg_sethelppath(t_symbol *folder);
void path_msg_sendapppath(t_symbol *receiver);
void path_msg_pathtest(t_symbol *name);
// "usesearchpath": 1 adds the application folder with its subfolders to the search list.
void path_setusesearchpath(long on);

}  // namespace rux

extern "C" {
// Start-up: the path table, the special folders and the search path.
RUX_API void path_init(void);
}
