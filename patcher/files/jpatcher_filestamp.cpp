#include "jpatcher_filestamp.h"

#include <mutex>
#include <unordered_map>

#include "rux_path.h"
#include "platform/plat_file.h"

namespace rux {

namespace {

struct Kept {
    std::string full;
    plat::FileStat stamp;
};

// Whether the file is still the one kept: a file replaced by a rename gets a new node; one
// written in place, a new time of its last change (to the nanosecond) or size.
bool same_state(const plat::FileStat &a, const plat::FileStat &b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified == b.modified && a.modified_ns == b.modified_ns;
}

// Patchers are loaded and freed mostly on the main thread, but scripting may make abstractions
// from the scheduler's thread too.
std::mutex g_mutex;

std::unordered_map<t_jpatcher *, Kept> &kept() {
    static std::unordered_map<t_jpatcher *, Kept> table;
    return table;
}

std::string full_name(t_jpatcher *x) {
    if (!x->filename || !x->filename->name[0] || x->path == 0) return std::string();
    char full[MAX_PATH_CHARS];
    if (path_topathname(static_cast<short>(x->path), x->filename->name, full) != 0) return std::string();
    return full;
}

}  // namespace

void jpatcher_filestamp_take(t_jpatcher *x) {
    if (!x) return;
    const std::string full = full_name(x);
    const plat::FileStat stamp = full.empty() ? plat::FileStat{} : plat::file_stat(full);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (full.empty() || !stamp.exists)
        kept().erase(x);
    else
        kept()[x] = Kept{full, stamp};
}

void jpatcher_filestamp_forget(t_jpatcher *x) {
    std::lock_guard<std::mutex> lock(g_mutex);
    kept().erase(x);
}

bool jpatcher_filestamp_changed(t_jpatcher *x, const std::string &full) {
    Kept k;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = kept().find(x);
        if (it == kept().end()) return false;
        k = it->second;
    }
    if (k.full != full) return false;
    const plat::FileStat now = plat::file_stat(full);
    return now.exists && !same_state(now, k.stamp);
}

std::string jpatcher_filestamp_file(t_jpatcher *x) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = kept().find(x);
    return it == kept().end() ? std::string() : it->second.full;
}

std::vector<t_jpatcher *> jpatcher_filestamp_samefile(t_jpatcher *x) {
    std::vector<t_jpatcher *> same;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto mine = kept().find(x);
    if (mine == kept().end()) return same;
    for (const auto &entry : kept())
        if (entry.first != x && entry.second.full == mine->second.full && !entry.first->freeing && !entry.first->freed)
            same.push_back(entry.first);
    return same;
}

}  // namespace rux
