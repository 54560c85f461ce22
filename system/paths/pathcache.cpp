// The fast cache of the search path's file names. Two tables: by base name (the lower-case name
// less the suffix registered for the file's own type) to the files sharing it in the order
// they were added, and by lower-case full name to the first file added under it. Main thread
// only.
#include "pathcache.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "system/files/fileformat.h"
#include "system/files/fileops.h"
#include "path.h"
#include "platform/threads/plat_quit.h"

namespace {

struct file_entry {
    t_fourcc type;     // refreshed at lookup
    t_symbol *name;    // as found on disk
    t_symbol *lname;   // lower case
    short path;        // the folder
    short gone;        // set when a lookup finds the file missing
    long flags;        // kDuplicate
};

const long kDuplicate = 1;  // another file with the same lower-case name was added after this one

struct filename_entry {
    t_symbol *key;
    std::vector<file_entry *> files;
};

struct pathcache_fast {
    std::unordered_map<t_symbol *, filename_entry *> base;
    std::unordered_map<t_symbol *, file_entry *> full;
    long count = 0;
};

pathcache_fast *g_cache = nullptr;
// The search list's folders are read into the cache at its first use rather than at start, where
// nothing asks it anything before the first document has opened; a folder added to or taken from
// the list meanwhile is simply found or not found in the list then.
bool g_fillpending = false;

void free_cache(pathcache_fast *c);

void fill_pending() {
    if (!g_fillpending) return;
    g_fillpending = false;
    // A folder cut short leaves the fill pending again.
    for (t_pathlistnode *n = *rux::pathlist_search(); n && !g_fillpending; n = n->next)
        rux::pathcache_addfolder(n->pathid);
}

std::string lower(const char *text) {
    std::string s = text;
    if (s.size() > 511) s.resize(511);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

t_symbol *base_key(const std::string &lname, t_fourcc type) {
    char buffer[MAX_PATH_CHARS];
    rux::path_copyout(lname, buffer, sizeof(buffer));
    if (type) fileformat_stripsuffix(buffer, &type, 1);
    return gensym(buffer);
}

void drop_full(pathcache_fast *c, file_entry *e) {
    auto it = c->full.find(e->lname);
    if (it != c->full.end()) c->full.erase(it);
}

void add_file(pathcache_fast *c, short path, const char *name, t_fourcc type) {
    auto *e = new file_entry{type, gensym(name), nullptr, path, 0, 0};
    std::string lname = lower(name);
    e->lname = gensym(lname.c_str());
    t_symbol *key = base_key(lname, type);
    filename_entry *&fn = c->base[key];
    if (!fn) fn = new filename_entry{key, {}};
    auto found = c->full.find(e->lname);
    if (found == c->full.end()) c->full.emplace(e->lname, e);
    else found->second->flags |= kDuplicate;
    fn->files.push_back(e);
    ++c->count;
}

void free_cache(pathcache_fast *c) {
    for (auto &kv : c->base) {
        for (file_entry *e : kv.second->files) delete e;
        delete kv.second;
    }
    delete c;
}

// The file's type as it is now, or false when it is gone.
bool refresh(file_entry *e) {
    t_fileinfo info{};
    if (path_extendedfileinfo(e->name->name, e->path, &info, nullptr, 0, 1) != 0) return false;
    e->type = info.type;
    return true;
}

long type_rank(t_fourcc type, const t_fourcc *types, short numtypes) {
    for (short i = 0; i < numtypes; ++i)
        if (types[i] == type) return i;
    return -1;
}

// Takes the files that `drop` picks out of a base-name entry and frees the entry when that
// empties it; answers the iterator of the entry after it.
template <typename Drop>
auto drop_files(pathcache_fast *c, decltype(c->base.begin()) it, Drop drop) {
    auto &files = it->second->files;
    for (auto f = files.begin(); f != files.end();) {
        if (drop(*f)) {
            drop_full(c, *f);
            delete *f;
            --c->count;
            f = files.erase(f);
        } else {
            ++f;
        }
    }
    if (!files.empty()) return std::next(it);
    delete it->second;
    return c->base.erase(it);
}

// Takes the gone files out of a base-name entry; removes the entry when it empties.
void sweep_gone(pathcache_fast *c, t_symbol *key) {
    auto it = c->base.find(key);
    if (it != c->base.end()) drop_files(c, it, [](file_entry *e) { return e->gone != 0; });
}

}  // namespace

namespace rux {

bool pathcache_exists() { return g_cache != nullptr; }

long pathcache_count() {
    fill_pending();
    return g_cache ? g_cache->count : 0;
}

bool pathcache_filled() { return g_cache && !g_fillpending; }

void pathcache_free() {
    g_fillpending = false;
    if (!g_cache) return;
    free_cache(g_cache);
    g_cache = nullptr;
}

void pathcache_addfolder(short path) {
    if (!g_cache || g_fillpending) return;
    // A quit asked while the folder is read, or taken up before, ends the reading.
    t_folderiter *iter = path_openfolder_unlessquitting(path);
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    // Types by suffix and, for unknown suffixes, by content.
    while (iter && path_foldernextfile(iter, &type, name, 2)) {
        // Each file may be opened to learn its kind: so may a quit asked meanwhile.
        if (plat::quit_underway()) break;
        if (name[0] == '.') continue;
        add_file(g_cache, path, name, type);
    }
    path_closefolder(iter);
    // A folder cut short by a quit would leave its files unfound: the cache is dropped and made
    // whole at its next use, should the program run on.
    if (plat::quit_underway()) {
        free_cache(g_cache);
        g_cache = new pathcache_fast;
        g_fillpending = true;
    }
}

void pathcache_removefolder(short path) {
    if (!g_cache || g_fillpending) return;
    pathcache_fast *c = g_cache;
    for (auto it = c->base.begin(); it != c->base.end();)
        it = drop_files(c, it, [path](file_entry *e) { return e->path == path; });
}

short pathcache_lookup(char *name, short *path, t_fourcc *type, const t_fourcc *types, short numtypes) {
    if (!g_cache || !name || !path) return -1;
    fill_pending();
    pathcache_fast *c = g_cache;
    std::string lname = lower(name);
    t_symbol *lsym = gensym(lname.c_str());
    char stripped[MAX_PATH_CHARS];
    path_copyout(lname, stripped, sizeof(stripped));
    long removed = types && numtypes > 0 ? fileformat_stripsuffix(stripped, const_cast<t_fourcc *>(types), numtypes) : 0;
    file_entry *chosen = nullptr;
    if (removed == 0 && numtypes > 0 && types) {
        // A name without a matching suffix: the files sharing it as their base name, the exact
        // name first, else the type that stands earliest in the list.
        auto it = c->base.find(lsym);
        if (it == c->base.end()) return -1;
        bool gone = false;
        long chosen_rank = 0;
        for (file_entry *e : it->second->files) {
            if (!refresh(e)) {
                e->gone = 1;
                gone = true;
                continue;
            }
            long rank = type_rank(e->type, types, numtypes);
            if (rank < 0) continue;
            if (e->lname == lsym) {
                chosen = e;
                break;
            }
            if (!chosen || rank < chosen_rank) {
                chosen = e;
                chosen_rank = rank;
            }
        }
        if (gone) sweep_gone(c, lsym);
        if (!chosen) return -1;
    } else {
        auto it = c->full.find(lsym);
        if (it == c->full.end()) return -1;
        chosen = it->second;
        if (!refresh(chosen)) {
            c->full.erase(it);
            chosen->gone = 1;
            return -1;
        }
    }
    if (chosen->flags & kDuplicate) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(chosen->path, chosen->name->name, full) != 0) full[0] = 0;
        post("Warning: you have multiple files in your search path with the name %s", chosen->name->name);
        post("  using this file: %s", full);
    }
    path_copyout(chosen->name->name, name, MAX_PATH_CHARS);
    *path = chosen->path;
    if (type) *type = chosen->type;
    return 0;
}

}  // namespace rux

extern "C" {

RUX_API void pathcache_init(void) {
    if (g_cache) {
        cpost("error: s_pathcache_fast is already allocated!");
        rux::pathcache_free();
    }
    g_cache = new pathcache_fast;
    g_fillpending = true;
}

}  // extern "C"
